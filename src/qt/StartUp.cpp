#include "qt/StartUp.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>

#include "app/CommandLineAnswer.h"
#include "qt/Unit1.h"

namespace popuran::gui {

namespace {
#include "qt/popuran.xpm"
}  // namespace

void PrepareDisplayEnvironment() {
  // The layout is in device pixels; a scaled desktop must not enlarge it.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qunsetenv("QT_SCALE_FACTOR");
  qunsetenv("QT_SCREEN_SCALE_FACTORS");
}

void PrepareApplication() {
  // No display name is set: Qt appends it to every window title that does not already end with
  // it, so each message box would show more than its caption.
  QCoreApplication::setApplicationName(QString::fromUtf8(kWindowProgramName));
  QCoreApplication::setApplicationVersion(QStringLiteral(POPURAN_VERSION));
  // The desktop entry the window belongs to, for the desktop's task list and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(POPURAN_APP_ID));
  QGuiApplication::setWindowIcon(ApplicationIcon());
  if (std::unique_ptr<QTranslator> translator = QtTranslator(QLocale())) {
    // The application owns it from here on.
    translator->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(translator.release());
  }
  InstallFontSubstitutes();
}

std::unique_ptr<QTranslator> QtTranslator(const QLocale& locale) {
  auto translator = std::make_unique<QTranslator>();
  // qtbase holds the texts of every widget and dialog the window uses.
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return nullptr;
  }
  return translator;
}

QIcon ApplicationIcon() {
  return QIcon(QPixmap(popuran_xpm));
}

}  // namespace popuran::gui
