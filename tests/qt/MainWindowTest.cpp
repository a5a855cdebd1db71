// The main window on Qt's offscreen platform: its layout, keyboard, browse dialogs, message boxes
// and whole runs started by a click on the run button, with the user's answers scripted.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QtTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "app/CommandLineAnswer.h"
#include "app/Messages.h"
#include "app/UserInterface.h"
#include "demo/DemoArchive.h"
#include "platform/Error.h"
#include "qt/Dialogs.h"
#include "qt/StartUp.h"
#include "qt/Unit1.h"
#include "support/TempDir.h"

using namespace popuran;
using namespace popuran::gui;
namespace fs = std::filesystem;

namespace {

// The test sources hold UTF-8 literals, so each one is converted with fromUtf8 before it is
// compared with a QString.
QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

// The answers of the scripts, as a message box's buttons.
constexpr int kOk = 1;
// The scripts queue these values; TScriptedMessageBoxes counts only kOk as acceptance.
constexpr int kCancel = 2;

// A message's look in the tables below, as the Win32 message box flags it stands for.
constexpr uint kOkWarning = 0x30;
// The low nibble is the button set (0 for OK, 1 for OK and Cancel) and the high nibble is the icon
// (0x10 error, 0x30 warning, 0x40 information), as in Win32 message box flags.
constexpr uint kOkCancelWarning = 0x31;
constexpr uint kOkCancelInformation = 0x41;
constexpr uint kOkError = 0x10;

// Turns a look into its flag code. For example, OkCancel with Information gives 0x1 | 0x40 = 0x41.
// The Error icon leaves the switch and gets 0x10.
uint CodeOf(const TMessageLook& look) {
  const uint buttons = look.Buttons == TButtons::OkCancel ? 0x1 : 0x0;
  switch (look.Icon) {
    case TIcon::Warning:
      return buttons | 0x30;
    case TIcon::Information:
      return buttons | 0x40;
    case TIcon::Error:
      break;
  }
  return buttons | 0x10;
}

// Inverts CodeOf for the codes used here. Any high nibble other than 0x30 or 0x40 reads as Error,
// and the caption is always kMessageCaption.
TMessageLook LookFor(uint code) {
  const TButtons buttons = (code & 0xF) == 0x1 ? TButtons::OkCancel : TButtons::Ok;
  const TIcon icon = (code & 0xF0) == 0x30   ? TIcon::Warning
                     : (code & 0xF0) == 0x40 ? TIcon::Information
                                             : TIcon::Error;
  return {kMessageCaption, buttons, icon};
}

// flags holds CodeOf of the message's look, so the buttons and icon compare as a single number
// against the tables.
struct TShownMessage {
  QWidget* owner;
  QString text;
  QString caption;
  std::uint32_t flags;
};

// What the message boxes were asked to show, and the answers to give to questions (OK once the
// script runs out).
struct TMessageScript {
  std::vector<TShownMessage> shown;
  std::deque<int> answers;
};

// Records every message without showing a window. A box with only OK returns true at once without
// taking an answer, so only OK/Cancel questions use up the queue.
class TScriptedMessageBoxes : public TMessageBoxProvider {
 public:
  explicit TScriptedMessageBoxes(std::shared_ptr<TMessageScript> script)
      : FScript(std::move(script)) {}
  bool Show(QWidget* owner, const QString& text, const TMessageLook& look) override {
    FScript->shown.push_back({owner, text, Utf8(look.Caption), CodeOf(look)});
    // An empty queue answers OK, so a question past the end of the script lets the run go on.
    if (look.Buttons != TButtons::OkCancel || FScript->answers.empty()) return true;
    const int answer = FScript->answers.front();
    FScript->answers.pop_front();
    return answer == kOk;
  }

 private:
  std::shared_ptr<TMessageScript> FScript;
};

struct TDialogRequest {
  QWidget* owner;
  QString fileName;
  QString filter;
  std::uint32_t options;
};

// What the file dialog was asked, and the files to choose (nothing: cancel). An empty script
// raises an error, as a broken dialog would.
struct TDialogScript {
  std::vector<TDialogRequest> requests;
  std::deque<std::optional<QString>> answers;
};

// Records each request and returns the next queued choice, with std::nullopt standing for Cancel.
class TScriptedFileDialogs : public TFileDialogProvider {
 public:
  explicit TScriptedFileDialogs(std::shared_ptr<TDialogScript> script)
      : FScript(std::move(script)) {}
  std::optional<QString> Execute(QWidget* owner, const TOpenDialog& dialog) override {
    FScript->requests.push_back({owner, dialog.FileName, dialog.Filter, dialog.Options});
    // The exception lets browseErrorIsReported check how the window reports a failure from a
    // dialog.
    if (FScript->answers.empty()) throw TError("dialog script ran out");
    const std::optional<QString> answer = FScript->answers.front();
    FScript->answers.pop_front();
    return answer;
  }

 private:
  std::shared_ptr<TDialogScript> FScript;
};

// The window with its dialogs answered by scripts and the companion program's start recorded.
struct TScriptedWindow {
  // The scripts are shared_ptrs, so the test can keep reading and filling them after the form
  // takes ownership of the providers.
  explicit TScriptedWindow(const std::string& toolDir) : form(toolDir) {
    form.SetMessageBoxProvider(std::make_unique<TScriptedMessageBoxes>(messages));
    form.OpenDialog1.SetProvider(std::make_unique<TScriptedFileDialogs>(dialogs));
    // The launcher records the path instead of starting a process, so runs can be checked without
    // a companion program.
    form.SetLauncher([this](const std::string& path) { started.push_back(path); });
  }

  std::shared_ptr<TMessageScript> messages = std::make_shared<TMessageScript>();
  std::shared_ptr<TDialogScript> dialogs = std::make_shared<TDialogScript>();
  std::vector<std::string> started;
  // Declared last so it is destroyed first, before the started vector its launcher writes to.
  TForm1 form;
};

// Calls action as soon as a modal dialog is up, from inside that dialog's event loop.
void WhenModal(std::function<void(QWidget*)> action) {
  // The timer fires within the event loop that the modal dialog's exec runs. It polls every 10 ms
  // until activeModalWidget exists, and moves the action into each retry so the action runs once
  // it finds the dialog.
  QTimer::singleShot(10, [action = std::move(action)]() mutable {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      action(modal);
    } else {
      WhenModal(std::move(action));
    }
  });
}

void WriteText(const std::string& path, const std::string& text) {
  // Binary mode writes the text byte for byte, and trunc replaces any earlier contents.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Every browse is expected to ask the dialog for all four of these options.
const std::uint32_t kAllOpenOptions = TOpenFlags::ofHideReadOnly | TOpenFlags::ofNoChangeDir |
                                      TOpenFlags::ofPathMustExist | TOpenFlags::ofFileMustExist;

// How a run's files are laid out before the click.
enum TRunSetup {
  // runs() applies one of these setups to a freshly written demo archive before the run button is
  // clicked.
  kIndexMissing,
  kDataMissing,
  kExecutableMissing,
  kDemoArchive,
  kLowerCasePack,
  kShortIndex,
  kNoCharacterEntries,
};

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name without the suffix.
class TMainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void controls_data();
  void controls();
  void window();
  void centredPosition_data();
  void centredPosition();
  void focusAndTabOrder();
  void enterAndEscapePressNothing();
  void browse();
  void browseErrorIsReported();
  void nameFilters_data();
  void nameFilters();
  void realFileDialogListsTheNameInAnyCase();
  void realFileDialogAnswers_data();
  void realFileDialogAnswers();
  void messageBoxLooks_data();
  void messageBoxLooks();
  void messageBoxAnswers_data();
  void messageBoxAnswers();
  void runs_data();
  void runs();
  void completedRunStartsTheCompanion();
  void droppingAFileSetsThePath();
  void commandLineAnswers_data();
  void commandLineAnswers();
  void qtTextsFollowTheLanguage_data();
  void qtTextsFollowTheLanguage();
  void desktopIconsAreTheWindowsIcon_data();
  void desktopIconsAreTheWindowsIcon();
};

void TMainWindowTest::controls_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("pixelSize");
  QTest::addColumn<bool>("bold");

  // Every control as the window's description gives it.
  for (const TControlDescription& c : kForm1.Controls) {
    // Each row is named after its control, so a failure names the control that differs.
    QTest::newRow(c.Name) << QString::fromUtf8(c.Name)
                          << QRect(c.Place.Left, c.Place.Top, c.Place.Width, c.Place.Height)
                          << QString::fromUtf8(c.Text) << int(c.FontHeight) << c.Bold;
  }
}

void TMainWindowTest::controls() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  QFETCH(int, pixelSize);
  QFETCH(bool, bold);

  TForm1 form(QDir::tempPath().toStdString());
  auto* control = form.findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  QCOMPARE(control->parentWidget(), &form);
  QCOMPARE(control->geometry(), geometry);
  // Every control is read through its "text" property, so labels, fields and buttons are compared
  // the same way.
  QCOMPARE(control->property("text").toString(), text);
  QCOMPARE(control->font().family(), Utf8(kWindowFontFamily));
  QCOMPARE(control->font().pixelSize(), pixelSize);
  QCOMPARE(control->font().bold(), bold);
  // The family is missing outside Windows; the metric-compatible one must be what draws.
  const QFontInfo used(control->font());
  // QFontInfo reports the font actually resolved, so this row requires IPAPGothic to be installed
  // where the tests run.
  QCOMPARE(used.family(), QStringLiteral("IPAPGothic"));
  QCOMPARE(used.pixelSize(), pixelSize);
  QCOMPARE(used.bold(), bold);
}

void TMainWindowTest::window() {
  TForm1 form(QDir::tempPath().toStdString());
  QCOMPARE(form.windowTitle(), Utf8("ぽぷらん - キャラクタ画像作成ツール for 窓辺のこびと"));
  const QSize client(kForm1.ClientWidth, kForm1.ClientHeight);
  // Size, minimum and maximum all equal the client size, so the window cannot be resized.
  QCOMPARE(form.size(), client);
  QCOMPARE(form.minimumSize(), client);
  QCOMPARE(form.maximumSize(), client);
  QVERIFY(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(form.windowFlags().testFlag(Qt::WindowSystemMenuHint));
  QVERIFY(!form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  QCOMPARE(form.font().pixelSize(), 15);

  // The controls are created in the order of the layout table.
  QStringList created;
  // children() lists the widgets in creation order, so the names below check the order of
  // construction.
  for (QObject* child : form.children()) {
    if (child->isWidgetType()) created << child->objectName();
  }
  QCOMPARE(created,
           QStringList({"Label1", "Label2", "edSrc", "btSrc", "edDst", "btDst", "btExec"}));
  // NoFocus keeps the labels out of the tab chain checked in focusAndTabOrder.
  QCOMPARE(form.Label1->focusPolicy(), Qt::NoFocus);
  QCOMPARE(form.Label2->focusPolicy(), Qt::NoFocus);

  // One 32 by 32 picture of at most 16 colours, for the window and the application.
  const QIcon icon = ApplicationIcon();
  // The icon offers only one size, 32 by 32.
  QCOMPARE(icon.availableSizes(), QList<QSize>({QSize(32, 32)}));
  const QImage picture = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  std::set<QRgb> colours;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      // Transparent pixels are skipped so the background is not counted. More than two colours
      // rules out a plain silhouette, and at most 16 matches the limit stated above.
      if (qAlpha(picture.pixel(x, y)) != 0) colours.insert(picture.pixel(x, y));
    }
  }
  QVERIFY(colours.size() > 2);
  QVERIFY(colours.size() <= 16);
  QVERIFY(!form.windowIcon().isNull());
  QVERIFY(!QGuiApplication::windowIcon().isNull());

  // Shown centred on the screen by its outer size, frame included.
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect outer = form.frameGeometry();
  QVERIFY(outer.width() > 514);  // the offscreen platform draws a thin frame
  // Centred means offset from the screen's top-left by half the spare room on each axis, computed
  // from the frame geometry rather than the client size.
  QCOMPARE(outer.topLeft(), screen.topLeft() + QPoint((screen.width() - outer.width()) / 2,
                                                      (screen.height() - outer.height()) / 2));
}

void TMainWindowTest::centredPosition_data() {
  QTest::addColumn<QRect>("screen");
  QTest::addColumn<QSize>("outer");
  QTest::addColumn<QPoint>("expected");

  // (1024-520)/2=252 and (768-196)/2=286.
  QTest::newRow("even room") << QRect(0, 0, 1024, 768) << QSize(520, 196) << QPoint(252, 286);
  // (1024-521)/2=503/2, which integer division makes 251; likewise (768-197)/2=285.
  QTest::newRow("odd room rounds down")
      << QRect(0, 0, 1024, 768) << QSize(521, 197) << QPoint(251, 285);
  // The room is negative on both axes, (400-520)/2=-60 and (100-197)/2=-48, and the expected point
  // is the screen's own corner.
  QTest::newRow("larger than the screen stays at its edge")
      << QRect(0, 0, 400, 100) << QSize(520, 197) << QPoint(0, 0);
  // (519-520)/2 truncates to 0 while the height gives (300-100)/2=100.
  QTest::newRow("one pixel too wide rounds toward zero")
      << QRect(0, 0, 519, 300) << QSize(520, 100) << QPoint(0, 100);
  // The offset is added to the screen's origin: 1920+(1280-520)/2 and (1024-196)/2=414.
  QTest::newRow("screen not at the origin")
      << QRect(1920, 0, 1280, 1024) << QSize(520, 196) << QPoint(1920 + 380, 414);
}

void TMainWindowTest::centredPosition() {
  QFETCH(QRect, screen);
  QFETCH(QSize, outer);
  QFETCH(QPoint, expected);
  QCOMPARE(CentredPosition(screen, outer), expected);
}

void TMainWindowTest::focusAndTabOrder() {
  TForm1 form(QDir::tempPath().toStdString());
  form.show();
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  // The source field holds the focus when the window is first shown.
  QCOMPARE(QApplication::focusWidget(), form.edSrc);

  // Tab walks through the fields and buttons and wraps from btExec back to edSrc. The labels are
  // never reached because of their NoFocus policy.
  const std::vector<QWidget*> order = {form.btSrc, form.edDst, form.btDst, form.btExec, form.edSrc};
  for (QWidget* next : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);
  }
}

void TMainWindowTest::enterAndEscapePressNothing() {
  const test::TTempDir dir;
  TScriptedWindow window(dir / "tool");
  // Any run would at least say that this index is missing.
  window.form.edSrc->setText(QString::fromStdString(dir / "missing.000"));
  window.form.show();
  window.form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window.form));

  for (QPushButton* button : {window.form.btSrc, window.form.btDst, window.form.btExec}) {
    // With autoDefault off no button becomes the default, so Return in a field clicks nothing.
    QVERIFY(!button->autoDefault());
    QVERIFY(!button->isDefault());
  }
  for (QWidget* target :
       std::initializer_list<QWidget*>{window.form.edSrc, window.form.edDst, window.form.btExec}) {
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Enter);
    QTest::keyClick(target, Qt::Key_Escape);
  }
  // The short wait lets any queued event run before the records are checked.
  QTest::qWait(50);
  QVERIFY(window.messages->shown.empty());
  QVERIFY(window.dialogs->requests.empty());
  QVERIFY(window.form.isVisible());
}

void TMainWindowTest::browse() {
  const test::TTempDir dir;
  TScriptedWindow window(dir / "tool");
  TForm1& form = window.form;
  const QString exe = QString::fromStdString(dir / "Kobitone/KOBITONE.EXE");
  const QString index = QString::fromStdString(dir / "TH2Data.000");

  // Confirmed: the whole field becomes the chosen path.
  window.dialogs->answers = {exe, std::nullopt, index, std::nullopt};
  QTest::mouseClick(form.btDst, Qt::LeftButton);
  QCOMPARE(form.edDst->text(), exe);

  // Cancelled: what was typed stays, and the executable's filter does not carry over.
  form.edSrc->setText(QStringLiteral("typed by hand"));
  QTest::mouseClick(form.btSrc, Qt::LeftButton);
  QCOMPARE(form.edSrc->text(), QStringLiteral("typed by hand"));

  QTest::mouseClick(form.btSrc, Qt::LeftButton);
  QCOMPARE(form.edSrc->text(), index);

  // The archive's filter does not carry over either; the field keeps its text on cancel.
  QTest::mouseClick(form.btDst, Qt::LeftButton);
  QCOMPARE(form.edDst->text(), exe);

  // Filters take the form "description|mask". Each browse sets its own filter even after a browse
  // of the other field.
  const std::vector<QString> filters = {"KOBITONE.EXE|KOBITONE.EXE", "TH2Data.000|TH2Data.000",
                                        "TH2Data.000|TH2Data.000", "KOBITONE.EXE|KOBITONE.EXE"};
  QCOMPARE(window.dialogs->requests.size(), filters.size());
  for (std::size_t i = 0; i < filters.size(); ++i) {
    const TDialogRequest& request = window.dialogs->requests[i];
    QCOMPARE(request.owner, &form);
    QCOMPARE(request.filter, filters[i]);
    // The previous choice is cleared before every browse.
    QCOMPARE(request.fileName, QString());
    QCOMPARE(request.options, kAllOpenOptions);
  }
  // The last filter and cleared name stay on the dialog.
  QCOMPARE(form.OpenDialog1.Filter, QStringLiteral("KOBITONE.EXE|KOBITONE.EXE"));
  QVERIFY(window.messages->shown.empty());
}

void TMainWindowTest::browseErrorIsReported() {
  const test::TTempDir dir;
  TScriptedWindow window(dir / "tool");
  window.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window.form));
  const QString before = window.form.edSrc->text();

  // The empty dialog script throws TError from inside the slot, and the window turns it into an
  // error box.
  QTest::mouseClick(window.form.btSrc, Qt::LeftButton);  // the script has no answer: an error

  QCOMPARE(window.messages->shown.size(), std::size_t{1});
  const TShownMessage& report = window.messages->shown[0];
  // The report adds a full stop to the error's text, as ErrorReportText does. It uses the
  // application title as caption and the error icon, and the field keeps its text.
  QCOMPARE(report.text, QStringLiteral("dialog script ran out."));
  QCOMPARE(report.caption, Utf8(kApplicationTitle));
  QCOMPARE(report.flags, kOkError);
  QCOMPARE(window.form.edSrc->text(), before);
  QVERIFY(window.form.isVisible());
}

void TMainWindowTest::nameFilters_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QStringList>("expected");

  // NameFiltersFor turns each "description|mask" pair into Qt's "description (masks)", with the
  // ";" between masks becoming spaces. A description with no mask after it yields no entry.
  QTest::newRow("one name") << "TH2Data.000|TH2Data.000"
                            << QStringList{"TH2Data.000 (TH2Data.000)"};
  QTest::newRow("several entries and masks")
      << "Pictures|*.bmp;*.png|All|*" << QStringList{"Pictures (*.bmp *.png)", "All (*)"};
  QTest::newRow("a description without a mask is dropped") << "Pictures" << QStringList{};
  QTest::newRow("empty") << "" << QStringList{};
}

void TMainWindowTest::nameFilters() {
  QFETCH(QString, filter);
  QFETCH(QStringList, expected);
  QCOMPARE(NameFiltersFor(filter), expected);
}

void TMainWindowTest::realFileDialogListsTheNameInAnyCase() {
  const test::TTempDir dir;
  // The folder holds the wanted name in two other cases next to a different extension, another
  // name and the companion, so the filter must match that name regardless of case and nothing
  // else.
  for (const char* name : {"th2data.000", "TH2DATA.000", "TH2Data.001", "KOBITONE.EXE", "x.000"}) {
    WriteText(dir / name, "x");
  }
  TOpenDialog dialog;
  dialog.Filter = QStringLiteral("TH2Data.000|TH2Data.000");

  QFileDialog fileDialog;
  ConfigureFileDialog(fileDialog, dialog);
  // Qt's own dialog is forced, so its QFileSystemModel can be reached with findChild.
  QVERIFY(fileDialog.testOption(QFileDialog::DontUseNativeDialog));
  QCOMPARE(fileDialog.fileMode(), QFileDialog::ExistingFile);
  QCOMPARE(fileDialog.acceptMode(), QFileDialog::AcceptOpen);
  QCOMPARE(fileDialog.nameFilters(), QStringList{"TH2Data.000 (TH2Data.000)"});

  const QString folder = QString::fromStdString(dir.Path().string());
  fileDialog.setDirectory(folder);
  fileDialog.show();
  auto* model = fileDialog.findChild<QFileSystemModel*>();
  QVERIFY(model != nullptr);
  // Files the filter rejects are hidden or greyed; what stays selectable is what the user sees.
  const auto listed = [&] {
    QStringList names;
    const QModelIndex parent = model->index(folder);
    for (int row = 0; row < model->rowCount(parent); ++row) {
      const QModelIndex item = model->index(row, 0, parent);
      // A name counts as listed only when the model marks it enabled, since rejected files may
      // still appear greyed out.
      if (model->flags(item).testFlag(Qt::ItemIsEnabled)) names << model->fileName(item);
    }
    names.sort();
    return names;
  };
  // The model fills the folder in the background, so QTRY_COMPARE polls until the list matches or
  // times out.
  QTRY_COMPARE(listed(), QStringList({"TH2DATA.000", "th2data.000"}));
}

void TMainWindowTest::realFileDialogAnswers_data() {
  QTest::addColumn<bool>("confirm");
  QTest::newRow("confirmed") << true;
  QTest::newRow("cancelled") << false;
}

void TMainWindowTest::realFileDialogAnswers() {
  QFETCH(bool, confirm);
  const test::TTempDir dir;
  const std::string chosen = dir / "kobitone.exe";
  WriteText(chosen, "x");
  TForm1 form(dir / "tool");
  // The folder is recorded to check ofNoChangeDir: choosing a file must not move the process's
  // current folder.
  const QString currentBefore = QDir::currentPath();

  QWidget* owner = nullptr;
  // answer refers to itself by reference so it can reschedule. It stays alive because it is a
  // local that outlives the mouseClick below.
  std::function<void(QWidget*)> answer = [&](QWidget* modal) {
    auto* fileDialog = qobject_cast<QFileDialog*>(modal);
    if (fileDialog == nullptr) {
      // The dialog's own warning that the name is not there (yet): closed, and tried again.
      modal->close();
      WhenModal(answer);
      return;
    }
    owner = fileDialog->parentWidget();
    if (!confirm) {
      fileDialog->reject();
      return;
    }
    // Typed into the name field, as a user would: selectFile leaves the field alone once it has
    // the focus, which on a busy machine it may already have.
    auto* nameField = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameField != nullptr);
    nameField->setText(QString::fromStdString(chosen));
    static_cast<QDialog*>(fileDialog)->accept();  // checks the name like the Open button
    // The dialog lists a folder in the background; on a busy machine the name may not be
    // listed yet, and the dialog then stays open. Try again until it is.
    if (fileDialog->isVisible()) WhenModal(answer);
  };
  WhenModal(answer);
  // mouseClick returns only after the modal dialog closes, because the slot runs the dialog and
  // waits for it; the answer has acted by then.
  QTest::mouseClick(form.btDst, Qt::LeftButton);

  QCOMPARE(owner, &form);
  // On Cancel the field keeps the text the form starts with.
  QCOMPARE(form.edDst->text(), confirm
                                   ? QString::fromStdString(chosen)
                                   : QStringLiteral("C:\\Program FIles\\Kobitone\\Kobitone.exe"));
  QCOMPARE(QDir::currentPath(), currentBefore);
}

void TMainWindowTest::messageBoxLooks_data() {
  QTest::addColumn<uint>("flags");
  QTest::addColumn<int>("icon");
  QTest::addColumn<bool>("withCancel");

  // Each row maps one flag code to the QMessageBox icon and to whether a Cancel button must
  // appear.
  QTest::newRow("warning") << kOkWarning << int(QMessageBox::Warning) << false;
  QTest::newRow("warning question") << kOkCancelWarning << int(QMessageBox::Warning) << true;
  QTest::newRow("information question")
      << kOkCancelInformation << int(QMessageBox::Information) << true;
  QTest::newRow("error") << kOkError << int(QMessageBox::Critical) << false;
}

void TMainWindowTest::messageBoxLooks() {
  QFETCH(uint, flags);
  QFETCH(int, icon);
  QFETCH(bool, withCancel);

  QMessageBox box;
  // LookFor rebuilds the look from the flag code, so each row exercises the same look a run would
  // pass.
  ConfigureMessageBox(box, QString::fromStdString(ConfirmationText()), LookFor(flags));
  QCOMPARE(box.windowTitle(), Utf8("ぽぷらん"));
  QCOMPARE(int(box.icon()), icon);
  QCOMPARE(box.standardButtons(), withCancel ? QMessageBox::Ok | QMessageBox::Cancel
                                             : QMessageBox::StandardButtons(QMessageBox::Ok));
  // OK is the default button in every look, so Enter accepts.
  QCOMPARE(box.defaultButton(), box.button(QMessageBox::Ok));
  // The line breaks show as line breaks, and nothing in a text is taken for markup.
  QCOMPARE(box.text(),
           Utf8("実行しますか？\n\n（実行前に窓辺のこびとが実行中なら終了してください）　　"));
  QCOMPARE(box.textFormat(), Qt::PlainText);
}

void TMainWindowTest::messageBoxAnswers_data() {
  QTest::addColumn<int>("question");  // -1: a notice, which only OK closes
  QTest::addColumn<int>("key");
  QTest::addColumn<bool>("expected");

  QTest::newRow("question, Enter takes OK")
      << int(TQuestion::ConfirmRun) << int(Qt::Key_Return) << true;
  QTest::newRow("question, Esc is Cancel")
      << int(TQuestion::StartCompanion) << int(Qt::Key_Escape) << false;
  // For a notice only the owner and the closing are checked; the expected value is not read.
  QTest::newRow("notice, Esc closes it") << -1 << int(Qt::Key_Escape) << true;
}

void TMainWindowTest::messageBoxAnswers() {
  QFETCH(int, question);
  QFETCH(int, key);
  QFETCH(bool, expected);

  TForm1 form(QDir::tempPath().toStdString());
  QWidget* owner = nullptr;
  bool shown = false;
  // The action is queued before the call, because Tell and Ask block in the modal box until the
  // key closes it.
  WhenModal([&](QWidget* modal) {
    owner = modal->parentWidget();
    shown = true;
    QTest::keyClick(modal, Qt::Key(key));
  });
  // The calls go through TUserInterface, the interface that the run logic uses.
  TUserInterface& ui = form;
  if (question < 0) {
    ui.Tell(TNotice::Problem, "text");
  } else {
    QCOMPARE(ui.Ask(TQuestion(question), "text"), expected);
  }
  QVERIFY(shown);
  QCOMPARE(owner, &form);
}

void TMainWindowTest::runs_data() {
  QTest::addColumn<int>("setup");
  QTest::addColumn<QList<int>>("answers");
  QTest::addColumn<QStringList>("texts");
  QTest::addColumn<QStringList>("captions");
  QTest::addColumn<QList<uint>>("flags");
  QTest::addColumn<bool>("outputFolder");
  QTest::addColumn<bool>("outputs");
  QTest::addColumn<bool>("started");
  QTest::addColumn<bool>("stillOpen");

  // Each row lists the messages expected in order, each with its caption and flag code. It then
  // says whether the output folder Kobitone/B exists and whether the outputs were written. Last
  // come whether the companion was started and whether the window stays open.
  const QString caption = Utf8(kMessageCaption);
  const QString confirm = QString::fromStdString(ConfirmationText());
  const uint warning = kOkWarning;
  const uint question = kOkCancelWarning;
  const uint completed = kOkCancelInformation;

  // Missing files are caught before the confirmation: one warning, no question, no output folder.
  QTest::newRow("index missing") << int(kIndexMissing) << QList<int>{}
                                 << QStringList{Utf8(kIndexNotFoundText)} << QStringList{caption}
                                 << QList<uint>{warning} << false << false << false << true;
  QTest::newRow("data missing") << int(kDataMissing) << QList<int>{}
                                << QStringList{Utf8(kDataNotFoundText)} << QStringList{caption}
                                << QList<uint>{warning} << false << false << false << true;
  QTest::newRow("executable missing")
      << int(kExecutableMissing) << QList<int>{} << QStringList{Utf8(kExecutableNotFoundText)}
      << QStringList{caption} << QList<uint>{warning} << false << false << false << true;
  QTest::newRow("cancel at the confirmation")
      << int(kDemoArchive) << QList<int>{kCancel} << QStringList{confirm} << QStringList{caption}
      << QList<uint>{question} << false << false << false << true;
  // The confirmation is accepted, so the output folder is created before the archive is found not
  // to be PACK. It must then stay empty.
  QTest::newRow("not a PACK archive")
      << int(kLowerCasePack) << QList<int>{kOk} << QStringList{confirm, Utf8(kNotPackText)}
      << QStringList{caption, caption} << QList<uint>{question, warning} << true << false << false
      << true;
  QTest::newRow("no character pictures in the archive")
      << int(kNoCharacterEntries) << QList<int>{kOk} << QStringList{confirm, Utf8(kIncompleteText)}
      << QStringList{caption, caption} << QList<uint>{question, warning} << true << false << false
      << true;
  // A read error from an index cut short is reported with the application title and the error
  // icon, unlike the run's own warnings.
  QTest::newRow("index shorter than its header")
      << int(kShortIndex) << QList<int>{kOk}
      << QStringList{confirm, Utf8("ｽﾄﾘｰﾑからの読み込みｴﾗｰ.")}
      << QStringList{caption, Utf8(kApplicationTitle)} << QList<uint>{question, kOkError} << true
      << false << false << true;
  // The second OK starts the companion with the destination path and closes the window.
  QTest::newRow("completed, OK starts the companion")
      << int(kDemoArchive) << QList<int>{kOk, kOk} << QStringList{confirm, Utf8(kCompletedText)}
      << QStringList{caption, caption} << QList<uint>{question, completed} << true << true << true
      << false;
  QTest::newRow("completed, Cancel does not start it")
      << int(kDemoArchive) << QList<int>{kOk, kCancel} << QStringList{confirm, Utf8(kCompletedText)}
      << QStringList{caption, caption} << QList<uint>{question, completed} << true << true << false
      << false;
}

void TMainWindowTest::runs() {
  QFETCH(int, setup);
  QFETCH(QList<int>, answers);
  QFETCH(QStringList, texts);
  QFETCH(QStringList, captions);
  QFETCH(QList<uint>, flags);
  QFETCH(bool, outputFolder);
  QFETCH(bool, outputs);
  QFETCH(bool, started);
  QFETCH(bool, stillOpen);

  const test::TTempDir dir;
  fs::create_directories(dir.Path() / "tool");
  // The demo archive provides the index, the data file and the companion's executable under the
  // temporary folder.
  const demo::TDemoPaths paths = demo::WriteDemoArchive(dir.Path().string());
  std::string source = paths.indexFile;
  std::string dest = paths.companionExe;
  switch (setup) {
    case kIndexMissing:
      source = dir / "missing.000";
      break;
    case kDataMissing:
      fs::remove(paths.dataFile);
      break;
    case kExecutableMissing:
      dest = dir / "Kobitone/missing.exe";
      break;
    case kLowerCasePack:
      // The signature in lower case is not accepted as PACK.
      test::WriteBytes(paths.indexFile, {'p', 'a', 'c', 'k', 0, 0, 0, 0});
      break;
    case kShortIndex:
      // Five bytes are too few for the index header.
      test::WriteBytes(paths.indexFile, {'P', 'A', 'C', 'K', 1});
      break;
    case kNoCharacterEntries:
      // A correct signature followed by four zero bytes, which the row expects to end in the
      // incomplete warning.
      test::WriteBytes(paths.indexFile, {'P', 'A', 'C', 'K', 0, 0, 0, 0});
      break;
    default:
      break;
  }

  TScriptedWindow window(dir / "tool");
  // The answers are consumed in order by OK/Cancel questions; once they run out, OK is given.
  window.messages->answers.assign(answers.begin(), answers.end());
  window.form.edSrc->setText(QString::fromStdString(source));
  window.form.edDst->setText(QString::fromStdString(dest));
  window.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window.form));

  // The click runs the whole run with its scripted messages before returning, so the results can
  // be checked at once.
  QTest::mouseClick(window.form.btExec, Qt::LeftButton);

  const std::vector<TShownMessage>& shown = window.messages->shown;
  QCOMPARE(shown.size(), std::size_t(texts.size()));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    QCOMPARE(shown[i].owner, &window.form);
    QCOMPARE(shown[i].text, texts[qsizetype(i)]);
    QCOMPARE(shown[i].caption, captions[qsizetype(i)]);
    QCOMPARE(shown[i].flags, flags[qsizetype(i)]);
  }
  // The output folder is "B" beside the companion's executable.
  const fs::path outDir = dir.Path() / "Kobitone" / "B";
  QCOMPARE(fs::is_directory(outDir), outputFolder);
  if (outputs) {
    for (const char* name : {"001.BMP", "002.BMP", "003.BMP"}) {
      QVERIFY2(fs::is_regular_file(outDir / name), name);
    }
    // The index must have the exact size the demo archive produces.
    QCOMPARE(fs::file_size(outDir / "000.NAD"), std::uintmax_t{41299});
  } else if (outputFolder) {
    QVERIFY(fs::is_empty(outDir));
  }
  // The launcher receives the destination path exactly as it stood in the field.
  QCOMPARE(window.started, started ? std::vector<std::string>{dest} : std::vector<std::string>{});
  QCOMPARE(window.form.isVisible(), stillOpen);
  // The fields are as they were.
  QCOMPARE(window.form.edSrc->text().toStdString(), source);
  QCOMPARE(window.form.edDst->text().toStdString(), dest);
}

void TMainWindowTest::completedRunStartsTheCompanion() {
  const test::TTempDir dir;
  fs::create_directories(dir.Path() / "tool");
  const demo::TDemoPaths paths = demo::WriteDemoArchive(dir.Path().string());
  const std::string marker = dir / "companion-started";
  // The stand-in companion leaves a mark when it runs.
  WriteText(paths.companionExe, "#!/bin/sh\necho started > '" + marker + "'\n");

  TForm1 form(dir / "tool");
  auto script = std::make_shared<TMessageScript>();
  form.SetMessageBoxProvider(std::make_unique<TScriptedMessageBoxes>(script));
  form.edSrc->setText(QString::fromStdString(paths.indexFile));
  form.edDst->setText(QString::fromStdString(paths.companionExe));
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));

  QTest::mouseClick(form.btExec, Qt::LeftButton);

  QCOMPARE(script->shown.size(), std::size_t{2});
  QCOMPARE(script->shown[1].text, Utf8(kCompletedText));
  // The window closes after the completed run starts the companion.
  QVERIFY(!form.isVisible());
  // The program starts on its own, so the marker is polled for up to 10 seconds.
  QTRY_VERIFY_WITH_TIMEOUT(fs::exists(marker), 10000);
}

void TMainWindowTest::droppingAFileSetsThePath() {
  const test::TTempDir dir;
  const std::string file = dir / "TH2Data.000";
  WriteText(file, "x");
  TForm1 form(dir / "tool");

  for (QLineEdit* field : {form.edSrc, form.edDst}) {
    field->setText(QStringLiteral("old text"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    const QPointF at(10, 10);
    // The enter event must be accepted before a drop is allowed; the test sends both by hand to
    // each field.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(field->text(), QString::fromStdString(file));
  }

  // Only a local file counts; a web address or plain text is no path.
  QMimeData remote;
  remote.setUrls({QUrl(QStringLiteral("https://example.org/TH2Data.000"))});
  // DroppedPath yields nothing for a remote URL or for plain text, so such drops leave a field
  // alone.
  QVERIFY(!DroppedPath(&remote));
  QMimeData text;
  text.setText(QStringLiteral("/not/a/drop"));
  QVERIFY(!DroppedPath(&text));
}

void TMainWindowTest::commandLineAnswers_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<bool>("answered");
  QTest::addColumn<QString>("start");

  // The version text is POPURAN_VERSION placed after the program name and ended by a newline.
  const QString version = QStringLiteral("popuran " POPURAN_VERSION "\n");
  QTest::newRow("version") << QStringList{"--version"} << true << version;
  QTest::newRow("help") << QStringList{"--help"} << true << "usage: popuran [--help | --version]\n";
  // Only the start of the short help's answer is compared.
  QTest::newRow("short help") << QStringList{"-h"} << true << "usage: popuran";
  // Anything else opens the window, as it always did; Qt takes its own options.
  QTest::newRow("nothing") << QStringList{} << false << QString();
  QTest::newRow("a Qt option") << QStringList{"-display", ":1"} << false << QString();
  // Only a single recognised option is answered; with any other argument the window opens.
  QTest::newRow("version and more") << QStringList{"--version", "x"} << false << QString();
  QTest::newRow("a file") << QStringList{"TH2Data.000"} << false << QString();
}

void TMainWindowTest::commandLineAnswers() {
  QFETCH(QStringList, args);
  QFETCH(bool, answered);
  QFETCH(QString, start);
  std::vector<std::string> arguments;
  for (const QString& arg : args) arguments.push_back(arg.toStdString());

  const std::optional<std::string> answer = CommandLineAnswer(arguments);
  QCOMPARE(answer.has_value(), answered);
  if (!answer) return;
  QVERIFY2(QString::fromStdString(*answer).startsWith(start), answer->c_str());
  // Every answer ends with a newline.
  QVERIFY(answer->back() == '\n');
}

void TMainWindowTest::qtTextsFollowTheLanguage_data() {
  QTest::addColumn<QLocale>("locale");
  QTest::addColumn<QString>("dialogTitle");
  QTest::addColumn<QString>("cancel");

  QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << Utf8("開く")
                            << Utf8("キャンセル");
  QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                           << QStringLiteral("Open") << QStringLiteral("Cancel");
}

void TMainWindowTest::qtTextsFollowTheLanguage() {
  QFETCH(QLocale, locale);
  QFETCH(QString, dialogTitle);
  QFETCH(QString, cancel);

  // QtTranslator returns null when it finds no translation. Japanese is then skipped, while the
  // English row passes without one because Qt's built-in texts are English.
  std::unique_ptr<QTranslator> translator = QtTranslator(locale);
  if (locale.language() == QLocale::Japanese && translator == nullptr) {
    QSKIP("Qt's Japanese translations are not installed (Debian: qt6-translations-l10n)");
  }
  if (translator != nullptr) QCoreApplication::installTranslator(translator.get());

  QFileDialog fileDialog;
  ConfigureFileDialog(fileDialog, TOpenDialog());
  QCOMPARE(fileDialog.windowTitle(), dialogTitle);
  QMessageBox box;
  ConfigureMessageBox(box, QStringLiteral("text"), LookOf(TQuestion::ConfirmRun));
  QCOMPARE(box.button(QMessageBox::Cancel)->text(), cancel);

  // The translator is removed so that later tests see the default texts again.
  if (translator != nullptr) QCoreApplication::removeTranslator(translator.get());
}

void TMainWindowTest::desktopIconsAreTheWindowsIcon_data() {
  QTest::addColumn<int>("size");
  for (const int size : {16, 32, 48, 64, 128, 256}) QTest::addRow("%d", size) << size;
}

void TMainWindowTest::desktopIconsAreTheWindowsIcon() {
#ifndef POPURAN_ICONS
  QSKIP("the desktop's icons are not made in this build (no Python 3)");
#else
  QFETCH(int, size);
  const QImage icon = QImage(QStringLiteral(POPURAN_ICONS).arg(size));
  QCOMPARE(icon.size(), QSize(size, size));
  const QImage source =
      ApplicationIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage picture = icon.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The source pixels this pixel covers.
      const int from = 32 * x / size, to = (32 * (x + 1) - 1) / size;
      const int top = 32 * y / size, bottom = (32 * (y + 1) - 1) / size;
      bool anyOpaque = false;
      for (int v = top; v <= bottom; ++v) {
        for (int u = from; u <= to; ++u) anyOpaque |= qAlpha(source.pixel(u, v)) != 0;
      }
      const QRgb pixel = picture.pixel(x, y);
      // A pixel must be opaque exactly when any source pixel it covers is opaque.
      QVERIFY2(anyOpaque == (qAlpha(pixel) != 0),
               qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
      // Whole enlargements keep every pixel's colour.
      if (size % 32 == 0) QCOMPARE(pixel, source.pixel(from, top));
    }
  }
#endif
}

int main(int argc, char** argv) {
  // The offscreen platform is used unless the environment already names one, so the tests run
  // without a display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // PrepareDisplayEnvironment runs before QApplication exists and PrepareApplication after it.
  PrepareDisplayEnvironment();
  QApplication application(argc, argv);
  PrepareApplication();
  TMainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
