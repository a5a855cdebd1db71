/*
 * Builds the main window from kForm1's control description: each described control becomes a
 * label, line edit or push button at its given place, and buttons with a click handler are
 * connected to Click. Focusable controls are chained in tab order. The TUserInterface calls are
 * forwarded to a replaceable message-box provider and launcher. After the first show, a timer and
 * activation changes recentre the window whenever the window manager's frame changes its outer
 * size. An event filter on the edit fields turns a dropped local file into the field's text.
 */
#include "qt/Unit1.h"

#include <QDropEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "app/Messages.h"
#include "platform/Launch.h"
#include "qt/StartUp.h"

namespace popuran::gui {

void InstallFontSubstitutes() {
  const QString family = QString::fromUtf8(kWindowFontFamily);
  // Both PrepareApplication and the constructor call this, and insertSubstitutions appends, so an
  // existing list means the work is done and must not be added twice.
  if (!QFont::substitutes(family).isEmpty()) return;
  QFont::insertSubstitutions(family, {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                      QStringLiteral("Noto Sans CJK JP")});
}

QFont WindowFont(int pixelHeight, bool bold) {
  QFont font(QString::fromUtf8(kWindowFontFamily));
  // The pixel size is the em height, which is the character height without internal leading.
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

// The size-only helper gives an offset inside the screen, and adding topLeft places it on that
// screen; an offset of (760,390) on a screen at (1920,0) gives (2680,390).
QPoint CentredPosition(const QRect& screen, const QSize& outerSize) {
  const TScreenPoint at = popuran::CentredPosition(screen.width(), screen.height(),
                                                   outerSize.width(), outerSize.height());
  return screen.topLeft() + QPoint(at.X, at.Y);
}

// Only the first local-file URL counts; a drag carrying only remote URLs gives nothing, so the
// filter refuses it.
std::optional<QString> DroppedPath(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return std::nullopt;
}

namespace {

// A window manager frames the window only after it is shown and tells the frame's size later
// still, each on its own time (none at all without a window manager). For this long after the
// first show the window follows its outer size, so that the frame ends up centred.
constexpr int kFrameCheckIntervalMs = 50;
// At 50 ms a check, 100 checks keep the watch going for about five seconds.
constexpr int kFrameChecks = 100;

QRect PlaceOf(const TControlDescription& control) {
  return {control.Place.Left, control.Place.Top, control.Place.Width, control.Place.Height};
}

// The widget is created with the window as its parent, so Qt deletes it with the window.
QWidget* MakeControl(QWidget* parent, const TControlDescription& control) {
  const QString text = QString::fromUtf8(control.Text);
  QWidget* widget = nullptr;
  switch (control.Kind) {
    case TControlKind::Label: {
      auto* label = new QLabel(text, parent);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      widget = label;
      break;
    }
    case TControlKind::Edit:
      widget = new QLineEdit(text, parent);
      break;
    case TControlKind::Button: {
      auto* button = new QPushButton(text, parent);
      // Neither a default nor a cancel button: Enter and Esc press nothing.
      button->setAutoDefault(false);
      button->setDefault(false);
      widget = button;
      break;
    }
  }
  widget->setObjectName(QString::fromUtf8(control.Name));
  widget->setGeometry(PlaceOf(control));
  // Other controls inherit the window's font, so a control gets its own font only when its height
  // or weight differs.
  if (control.FontHeight != kForm1.FontHeight || control.Bold) {
    widget->setFont(WindowFont(control.FontHeight, control.Bold));
  }
  // A negative tab order keeps the control out of Tab and click focus.
  widget->setFocusPolicy(control.TabOrder < 0 ? Qt::NoFocus : Qt::StrongFocus);
  return widget;
}

}  // namespace

// CustomizeWindowHint shows only the hints listed, so the title bar has a system menu, maximize
// and close but no minimize button; font substitutes are installed before the first WindowFont,
// and FormCreate runs last, once every control pointer is set.
TForm1::TForm1(std::string toolDir)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint),
      TForm1Handlers(std::move(toolDir)),
      FMessageBoxes(std::make_unique<TQtMessageBoxProvider>()),
      FLauncher([](const std::string& path) { popuran::StartProgram(path); }) {
  InstallFontSubstitutes();
  setObjectName(QString::fromUtf8(kForm1.Name));
  setWindowTitle(QString::fromUtf8(kForm1.Caption));
  setWindowIcon(ApplicationIcon());
  setFont(WindowFont(kForm1.FontHeight));
  setFixedSize(kForm1.ClientWidth, kForm1.ClientHeight);
  CreateControls();
  FFrameWatch = new QTimer(this);
  FFrameWatch->setInterval(kFrameCheckIntervalMs);
  connect(FFrameWatch, &QTimer::timeout, this, [this] {
    // The last tick stops the timer but still checks the frame once more.
    if (++FFrameChecks >= kFrameChecks) FFrameWatch->stop();
    RecentreForFrame();
  });
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
  // Created in the description's order, so later controls lie above earlier ones where they
  // meet.
  std::vector<std::pair<std::int32_t, QWidget*>> focusable;
  // FControls[i] belongs to kForm1.Controls[i], and the named pointers below are looked up in that
  // same array.
  for (std::size_t i = 0; i < kForm1.Controls.size(); ++i) {
    const TControlDescription& control = kForm1.Controls[i];
    QWidget* widget = MakeControl(this, control);
    FControls[i] = widget;
    if (control.TabOrder >= 0) focusable.emplace_back(control.TabOrder, widget);
    // Only edit fields take drops, so only they are filtered.
    if (control.Kind == TControlKind::Edit) widget->installEventFilter(this);
    if (control.OnClick != TClickHandler::None) {
      // A control with a click handler is taken to be a button here.
      connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
              [this, handler = control.OnClick] { Click(handler); });
    }
  }
  edSrc = static_cast<QLineEdit*>(FControls[FormControlIndex("edSrc")]);
  Label1 = static_cast<QLabel*>(FControls[FormControlIndex("Label1")]);
  btSrc = static_cast<QPushButton*>(FControls[FormControlIndex("btSrc")]);
  edDst = static_cast<QLineEdit*>(FControls[FormControlIndex("edDst")]);
  Label2 = static_cast<QLabel*>(FControls[FormControlIndex("Label2")]);
  btDst = static_cast<QPushButton*>(FControls[FormControlIndex("btDst")]);
  btExec = static_cast<QPushButton*>(FControls[FormControlIndex("btExec")]);

  // Sorting by TabOrder and then linking neighbours gives Tab the description's order, and the
  // lowest order gets the first focus.
  std::sort(focusable.begin(), focusable.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < focusable.size(); ++i) {
    setTabOrder(focusable[i - 1].second, focusable[i].second);
  }
  if (!focusable.empty()) focusable.front().second->setFocus();
}

std::optional<std::string> TForm1::ExecuteOpenDialog(const std::string& filter) {
  // Clearing the name makes each browse open with nothing preselected, whatever was chosen last
  // time.
  OpenDialog1.FileName.clear();
  OpenDialog1.Filter = QString::fromStdString(filter);
  if (!OpenDialog1.Execute(this)) return std::nullopt;
  return OpenDialog1.FileName.toStdString();
}

void TForm1::SetFieldText(std::size_t control, const std::string& text) {
  // at() throws on an index past the array, and the control is taken to be an edit field.
  static_cast<QLineEdit*>(FControls.at(control))->setText(QString::fromStdString(text));
}

std::string TForm1::SourceText() {
  return edSrc->text().toStdString();
}

std::string TForm1::DestText() {
  return edDst->text().toStdString();
}

bool TForm1::Ask(TQuestion question, const std::string& text) {
  return FMessageBoxes->Show(this, QString::fromStdString(text), LookOf(question));
}

// A notice has only an OK to give, so the provider's answer is dropped.
void TForm1::Tell(TNotice notice, const std::string& text) {
  FMessageBoxes->Show(this, QString::fromStdString(text), LookOf(notice));
}

void TForm1::StartProgram(const std::string& executablePath) {
  FLauncher(executablePath);
}

void TForm1::CloseWindow() {
  close();
}

void TForm1::SetMessageBoxProvider(std::unique_ptr<TMessageBoxProvider> provider) {
  FMessageBoxes = std::move(provider);
}

void TForm1::SetLauncher(TLauncher launcher) {
  FLauncher = std::move(launcher);
}

QMargins TForm1::FrameMargins() const {
  const QWindow* handle = windowHandle();
  // Before the native window exists there is no handle, and the margins are zero.
  return handle != nullptr ? handle->frameMargins() : QMargins();
}

void TForm1::CentreOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QMargins frame = FrameMargins();
  // The outer size is kept so that RecentreForFrame can tell when the frame has changed; a 400 by
  // 300 client with margins 4, 24, 4, 4 gives 408 by 328.
  FCentredOuterSize = size().grownBy(frame);
  const QPoint outerAt = CentredPosition(screen->geometry(), FCentredOuterSize);
  // The client area is placed, not the frame: the widget learns of a new frame only when it
  // moves, so its own idea of the frame may still be the empty one.
  setGeometry(QRect(outerAt + QPoint(frame.left(), frame.top()), size()));
}

void TForm1::RecentreForFrame() {
  const QMargins frame = FrameMargins();
  // Negative margins belong to a frame still being made.
  if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0) return;
  // With an unchanged outer size the window stays put, so a window the user has moved is not
  // pulled back on every tick.
  if (size().grownBy(frame) != FCentredOuterSize) CentreOnScreen();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show centres and starts the watch; a later show keeps wherever the window was.
  if (FShownOnce) return;
  FShownOnce = true;
  CentreOnScreen();
  FFrameWatch->start();
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Activation often comes with the frame; no need to wait for the next check then.
  if (event->type() == QEvent::ActivationChange && FFrameWatch->isActive()) RecentreForFrame();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  auto* field = qobject_cast<QLineEdit*>(watched);
  // Any other watched object is passed on untouched.
  if (field == nullptr || field->parent() != this) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      // Without a local file the event reaches the line edit as usual; accepting it on both enter
      // and move is what lets the drop arrive.
      if (!DroppedPath(drag->mimeData())) break;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const std::optional<QString> path = DroppedPath(drop->mimeData());
      if (!path) break;
      // The path replaces the whole text, and returning true keeps the line edit from also
      // inserting the dropped data itself.
      field->setText(*path);
      drop->acceptProposedAction();
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace popuran::gui
