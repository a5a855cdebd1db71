// The main window: two path fields with their browse buttons and the run button. It only draws
// and forwards: every handler is a thin call into the conversion run, which talks back through
// TUserInterface.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Form1.h"
#include "app/UserInterface.h"
#include "qt/Dialogs.h"

class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QTimer;

namespace popuran::gui {

class TForm1 : public QWidget, public TForm1Handlers {
  Q_OBJECT

 public:
  // toolDir is the folder for the run's intermediate files.
  explicit TForm1(std::string toolDir);
  ~TForm1() override;

  // The controls, made from kForm1's description; the window owns them as their parent.
  QLineEdit* edSrc = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* btSrc = nullptr;
  QLineEdit* edDst = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* btDst = nullptr;
  QPushButton* btExec = nullptr;
  TOpenDialog OpenDialog1;

  // TUserInterface
  std::string SourceText() override;
  std::string DestText() override;
  bool Ask(TQuestion question, const std::string& text) override;
  void Tell(TNotice notice, const std::string& text) override;
  void StartProgram(const std::string& executablePath) override;
  void CloseWindow() override;

  // Replaces how message boxes are shown (tests answer them).
  void SetMessageBoxProvider(std::unique_ptr<TMessageBoxProvider> provider);
  // Replaces how the companion program is started.
  using TLauncher = std::function<void(const std::string&)>;
  void SetLauncher(TLauncher launcher);

  // Moves the window so that its outer frame stands in the middle of the primary screen.
  void CentreOnScreen();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  std::optional<std::string> ExecuteOpenDialog(const std::string& filter) override;
  void SetFieldText(std::size_t control, const std::string& text) override;

 private:
  void CreateControls();
  // The frame around the client area as the window system tells it now (none before showing).
  QMargins FrameMargins() const;
  // Centres the window again when its outer size is no longer the one it was centred with.
  void RecentreForFrame();

  std::array<QWidget*, kForm1.Controls.size()> FControls{};
  std::unique_ptr<TMessageBoxProvider> FMessageBoxes;
  TLauncher FLauncher;
  bool FShownOnce = false;
  QSize FCentredOuterSize;
  // Watches the outer size for a while after the first show (owned by the window).
  QTimer* FFrameWatch = nullptr;
  int FFrameChecks = 0;
};

// The window's font family. It does not exist outside Windows; InstallFontSubstitutes maps it.
inline constexpr const char* kWindowFontFamily = kForm1.FontFamily;

// Maps the window's font family onto the metric-compatible Japanese fonts found on Linux
// desktops, IPAPGothic first. Harmless where the family exists.
void InstallFontSubstitutes();

// The window's font at a character height in pixels (internal leading excluded).
QFont WindowFont(int pixelHeight, bool bold = false);

// Where the outer frame's top-left corner goes to centre it on the screen: half the spare room
// on each axis, rounded toward zero, never before the screen's edge.
QPoint CentredPosition(const QRect& screen, const QSize& outerSize);

// The local file path carried by a drag, when it carries one.
std::optional<QString> DroppedPath(const QMimeData* data);

}  // namespace popuran::gui
