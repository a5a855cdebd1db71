/*
 * Implements the handlers both windows share and the rule that centres the window. Each button
 * handler and the window's creation run their work through CallHandler, so an error inside is
 * shown as the error report and the window stays open. Click maps a control's OnClick value onto
 * its handler, and Browse fills an edit field from the platform's open dialog.
 */
#include "app/Form1.h"

#include <algorithm>

namespace popuran {

// A 1024-wide screen and a 530-wide frame give (1024 − 530) / 2 = 247; a 1100-wide frame gives
// −38, clamped to 0.
TScreenPoint CentredPosition(std::int32_t screenWidth, std::int32_t screenHeight,
                             std::int32_t outerWidth, std::int32_t outerHeight) {
  // Integer division rounds toward zero, also for a window larger than the screen.
  return {std::max<std::int32_t>(0, (screenWidth - outerWidth) / 2),
          std::max<std::int32_t>(0, (screenHeight - outerHeight) / 2)};
}

namespace {
constexpr std::size_t kEdSrc = FormControlIndex("edSrc");
constexpr std::size_t kEdDst = FormControlIndex("edDst");
}  // namespace

TForm1Handlers::TForm1Handlers(std::string toolDir) : FRun(std::move(toolDir)) {}

void TForm1Handlers::btSrcClick() {
  CallHandler(*this, [this] { Browse(kForm1.SourceFilter, kEdSrc); });
}

void TForm1Handlers::btDstClick() {
  CallHandler(*this, [this] { Browse(kForm1.DestFilter, kEdDst); });
}

void TForm1Handlers::btExecClick() {
  CallHandler(*this, [this] { FRun.Run(*this); });
}

void TForm1Handlers::FormCreate() {
  CallHandler(*this, [this] { FRun.PrepareCharacterFile(); });
}

void TForm1Handlers::Click(TClickHandler handler) {
  switch (handler) {
    case TClickHandler::btSrcClick:
      btSrcClick();
      break;
    case TClickHandler::btDstClick:
      btDstClick();
      break;
    case TClickHandler::btExecClick:
      btExecClick();
      break;
    case TClickHandler::None:
      break;
  }
}

// A cancelled dialog leaves the field's text unchanged.
void TForm1Handlers::Browse(const char* filter, std::size_t target) {
  if (const std::optional<std::string> chosen = ExecuteOpenDialog(filter)) {
    SetFieldText(target, *chosen);
  }
}

}  // namespace popuran
