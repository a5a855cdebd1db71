// The main window described once, without a toolkit, the way a form description sits beside its
// unit: the caption, the client size, the border, the font, the controls in creation order, the
// two browse filters and the dialog's options, and the rule that centres the window. The Qt and
// the Win32 windows build themselves by walking this description and differ only in how they
// draw; the handlers' shared part lives in TForm1Handlers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/ConversionRun.h"
#include "app/Messages.h"
#include "app/UserInterface.h"

namespace popuran {

enum class TControlKind { Label, Edit, Button };

// What a button's click runs.
enum class TClickHandler { None, btSrcClick, btDstClick, btExecClick };

// Left, top, width and height in the client area, in pixels.
struct TControlPlace {
  std::int32_t Left;
  std::int32_t Top;
  std::int32_t Width;
  std::int32_t Height;
};

struct TControlDescription {
  const char* Name;
  TControlKind Kind;
  TControlPlace Place;
  const char* Text;
  std::int32_t FontHeight;  // character height in pixels, internal leading excluded
  bool Bold;
  std::int32_t TabOrder;  // -1: takes no keyboard focus
  TClickHandler OnClick;
};

// The file-open dialog's options, with the values of the Win32 OFN_ flags they stand for.
struct TOpenFlags {
  static constexpr std::uint32_t ofHideReadOnly = 0x00000004;   // no read-only check box
  static constexpr std::uint32_t ofNoChangeDir = 0x00000008;    // the current folder stays
  static constexpr std::uint32_t ofPathMustExist = 0x00000800;  // only an existing folder
  static constexpr std::uint32_t ofFileMustExist = 0x00001000;  // only an existing file
};

struct TFormDescription {
  const char* Name;
  const char* Caption;
  std::int32_t ClientWidth;
  std::int32_t ClientHeight;
  // A single border that cannot be sized; a caption with the system menu and the maximise box,
  // and no minimise box.
  bool Sizeable;
  bool SystemMenu;
  bool MinimizeBox;
  bool MaximizeBox;
  // The font family does not exist outside Windows; the Qt window maps it onto metric-compatible
  // Japanese fonts.
  const char* FontFamily;
  std::int32_t FontHeight;
  // Later controls lie above earlier ones where they meet.
  std::array<TControlDescription, 7> Controls;
  // "description|mask" pairs of the two browse buttons' dialogs.
  const char* SourceFilter;
  const char* DestFilter;
  std::uint32_t OpenOptions;
};

inline constexpr TFormDescription kForm1 = {
    "Form1",
    kApplicationTitle,
    514,
    168,
    false,
    true,
    false,
    true,
    "ＭＳ Ｐゴシック",
    15,
    {{
        {"Label1",
         TControlKind::Label,
         {8, 8, 369, 17},
         "ToHeart2 データファイルのあるパス",
         17,
         false,
         -1,
         TClickHandler::None},
        {"Label2",
         TControlKind::Label,
         {8, 64, 369, 17},
         "窓辺のこびと実行ファイルのあるパス",
         17,
         false,
         -1,
         TClickHandler::None},
        {"edSrc", TControlKind::Edit, {8, 32, 457, 25}, "", 17, false, 0, TClickHandler::None},
        {"btSrc",
         TControlKind::Button,
         {472, 32, 33, 25},
         "...",
         15,
         false,
         1,
         TClickHandler::btSrcClick},
        {"edDst",
         TControlKind::Edit,
         {8, 88, 457, 25},
         "C:\\Program FIles\\Kobitone\\Kobitone.exe",
         17,
         false,
         2,
         TClickHandler::None},
        {"btDst",
         TControlKind::Button,
         {472, 88, 33, 25},
         "...",
         15,
         false,
         3,
         TClickHandler::btDstClick},
        {"btExec",
         TControlKind::Button,
         {200, 128, 113, 33},
         "実　　行",
         18,
         true,
         4,
         TClickHandler::btExecClick},
    }},
    "TH2Data.000|TH2Data.000",
    "KOBITONE.EXE|KOBITONE.EXE",
    TOpenFlags::ofHideReadOnly | TOpenFlags::ofNoChangeDir | TOpenFlags::ofPathMustExist |
        TOpenFlags::ofFileMustExist,
};

// The index of a control in kForm1.Controls; a name that is not there does not compile where
// the call is a constant expression.
constexpr std::size_t FormControlIndex(std::string_view name) {
  for (std::size_t i = 0; i < kForm1.Controls.size(); ++i) {
    if (name == kForm1.Controls[i].Name) return i;
  }
  throw "no such control";
}

struct TScreenPoint {
  std::int32_t X;
  std::int32_t Y;
  bool operator==(const TScreenPoint&) const = default;
};

// Where the outer frame's top-left corner goes to centre it on a screen of the given size: half
// the spare room on each axis, rounded toward zero, never before the screen's edge.
TScreenPoint CentredPosition(std::int32_t screenWidth, std::int32_t screenHeight,
                             std::int32_t outerWidth, std::int32_t outerHeight);

// The handlers that both windows share. A window supplies the platform's part: its open dialog
// and the texts of its fields.
class TForm1Handlers : public TUserInterface {
 public:
  // toolDir is the folder for the run's intermediate files.
  explicit TForm1Handlers(std::string toolDir);

  void btSrcClick();
  void btDstClick();
  void btExecClick();
  void FormCreate();
  // Runs the handler a button's description names.
  void Click(TClickHandler handler);

 protected:
  // Shows the platform's file-open dialog with the filter and kForm1's options; the chosen
  // file's full path, or nothing when the user cancels.
  virtual std::optional<std::string> ExecuteOpenDialog(const std::string& filter) = 0;
  // Replaces the text of the named edit field.
  virtual void SetFieldText(std::size_t control, const std::string& text) = 0;

 private:
  void Browse(const char* filter, std::size_t target);

  TConversionRun FRun;
};

}  // namespace popuran
