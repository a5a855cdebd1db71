#include "qt/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/Form1.h"
#include "app/UserInterface.h"

namespace popuran::gui {

TOpenDialog::TOpenDialog()
    : Options(kForm1.OpenOptions), FProvider(std::make_unique<TQtFileDialogProvider>()) {}

bool TOpenDialog::Execute(QWidget* owner) {
  const std::optional<QString> chosen = FProvider->Execute(owner, *this);
  if (!chosen) return false;
  FileName = *chosen;
  return true;
}

void TOpenDialog::SetProvider(std::unique_ptr<TFileDialogProvider> provider) {
  FProvider = std::move(provider);
}

QStringList NameFiltersFor(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString masks = parts[i + 1];
    masks.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << parts[i] + QStringLiteral(" (") + masks.simplified() + QLatin1Char(')');
  }
  return filters;
}

void ConfigureFileDialog(QFileDialog& fileDialog, const TOpenDialog& dialog) {
  // The platform's own dialog (GTK on many desktops) matches masks case-sensitively; Qt's own
  // dialog does not, so a "kobitone.exe" still shows under "KOBITONE.EXE".
  fileDialog.setOption(QFileDialog::DontUseNativeDialog, true);
  fileDialog.setFilter(fileDialog.filter() & ~QDir::CaseSensitive);
  fileDialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Qt's dialog has no read-only check box, so ofHideReadOnly needs nothing.
  const bool mustExist =
      (dialog.Options & (TOpenFlags::ofFileMustExist | TOpenFlags::ofPathMustExist)) != 0;
  fileDialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  const QStringList filters = NameFiltersFor(dialog.Filter);
  if (!filters.isEmpty()) fileDialog.setNameFilters(filters);
  if (!dialog.FileName.isEmpty()) fileDialog.selectFile(dialog.FileName);
}

namespace {
// Puts the process's current folder back when the dialog is done with it.
class TCurrentDirKeeper {
 public:
  explicit TCurrentDirKeeper(bool active) : FActive(active), FDir(QDir::currentPath()) {}
  ~TCurrentDirKeeper() {
    if (FActive && QDir::currentPath() != FDir) QDir::setCurrent(FDir);
  }
  TCurrentDirKeeper(const TCurrentDirKeeper&) = delete;
  TCurrentDirKeeper& operator=(const TCurrentDirKeeper&) = delete;

 private:
  bool FActive;
  QString FDir;
};
}  // namespace

std::optional<QString> TQtFileDialogProvider::Execute(QWidget* owner, const TOpenDialog& dialog) {
  const TCurrentDirKeeper keeper((dialog.Options & TOpenFlags::ofNoChangeDir) != 0);
  QFileDialog fileDialog(owner);
  ConfigureFileDialog(fileDialog, dialog);
  if (fileDialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = fileDialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.front();
}

void ConfigureMessageBox(QMessageBox& box, const QString& text, const TMessageLook& look) {
  box.setWindowTitle(QString::fromUtf8(look.Caption));
  // Plain text: an error text may carry a path, and a path is no markup.
  box.setTextFormat(Qt::PlainText);
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  box.setText(shown);
  switch (look.Icon) {
    case TIcon::Error:
      box.setIcon(QMessageBox::Critical);
      break;
    case TIcon::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case TIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
  }
  if (look.Buttons == TButtons::OkCancel) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
  }
  box.setDefaultButton(QMessageBox::Ok);
}

bool TQtMessageBoxProvider::Show(QWidget* owner, const QString& text, const TMessageLook& look) {
  QMessageBox box(owner);
  ConfigureMessageBox(box, text, look);
  box.exec();
  // A box with OK alone answers OK however it is closed; otherwise only OK itself is OK.
  return look.Buttons != TButtons::OkCancel || box.clickedButton() == box.button(QMessageBox::Ok);
}

}  // namespace popuran::gui
