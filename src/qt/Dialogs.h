// The two kinds of modal dialog the window shows: the file-open dialog of the browse buttons and
// the message boxes of the run. Each is reached through a small provider interface, so that the
// window's tests can answer them without a person at the screen.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/UserInterface.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace popuran::gui {

class TOpenDialog;

// Shows a file-open dialog modally and returns the chosen file's full path, or nothing when the
// user cancels.
class TFileDialogProvider {
 public:
  virtual ~TFileDialogProvider() = default;
  virtual std::optional<QString> Execute(QWidget* owner, const TOpenDialog& dialog) = 0;
};

// The file-open dialog that both browse buttons share. Its file name and filter are set before
// each use and stay as they were left afterwards.
class TOpenDialog {
 public:
  TOpenDialog();

  // "description|mask" pairs, joined by "|"; a mask may list several patterns separated by ";".
  QString Filter;
  // The name the dialog opens with; after a confirmed Execute, the chosen file's full path.
  QString FileName;
  std::uint32_t Options;  // TOpenFlags, as the window's description gives them

  // Shows the dialog over owner. True when the user confirmed a file.
  bool Execute(QWidget* owner);

  void SetProvider(std::unique_ptr<TFileDialogProvider> provider);

 private:
  std::unique_ptr<TFileDialogProvider> FProvider;
};

// The name filters for QFileDialog from a "description|mask|..." filter, one per pair. An odd
// last description without a mask is dropped.
QStringList NameFiltersFor(const QString& filter);

// Sets up a QFileDialog for the request: widget-based (so file names match whatever their case,
// as a Windows program's files keep the case their installer gave them), existing files only.
void ConfigureFileDialog(QFileDialog& fileDialog, const TOpenDialog& dialog);

// The real dialog.
class TQtFileDialogProvider : public TFileDialogProvider {
 public:
  std::optional<QString> Execute(QWidget* owner, const TOpenDialog& dialog) override;
};

// Shows a message box owned by owner with the look the run gives it; true when it was answered
// with OK.
class TMessageBoxProvider {
 public:
  virtual ~TMessageBoxProvider() = default;
  virtual bool Show(QWidget* owner, const QString& text, const TMessageLook& look) = 0;
};

// Sets up a QMessageBox for the text and the look: caption, icon, buttons, plain text.
void ConfigureMessageBox(QMessageBox& box, const QString& text, const TMessageLook& look);

// The real message box.
class TQtMessageBoxProvider : public TMessageBoxProvider {
 public:
  bool Show(QWidget* owner, const QString& text, const TMessageLook& look) override;
};

}  // namespace popuran::gui
