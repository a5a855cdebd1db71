// The program's start-up around the window: the display settings that must be made before the
// application object exists, and the application's name, icon and translations.
#pragma once

#include <QIcon>
#include <QLocale>
#include <memory>

class QTranslator;

namespace popuran::gui {

// Keeps every size and position at its pixel value whatever the desktop's scale factor. Call
// before the application object is created.
void PrepareDisplayEnvironment();

// Sets the application's name, version and icon, Qt's own texts in the system's language, and
// the font substitutes of the window's font family. Call once the application object exists.
void PrepareApplication();

// Qt's own texts (the file dialog's, the message boxes' buttons) in the language of locale, from
// the translations installed with Qt; nothing when Qt has none for it.
std::unique_ptr<QTranslator> QtTranslator(const QLocale& locale);

// The window's and the application's icon: one 32 by 32 picture of 16 colours at most.
QIcon ApplicationIcon();

}  // namespace popuran::gui
