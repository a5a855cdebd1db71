#include "demo/CharacterDrawing.h"

#include <algorithm>
#include <stdexcept>

#include "archive/Bm2Layout.h"
#include "demo/Prng.h"

namespace popuran::demo {

namespace {

// What a pixel of the figure shows. Each role has one palette index; the indices are spread
// over all eight blocks of 32, and the large areas (outline, skin, hair, dress, background) sit
// in entries 8–23 of their blocks, which a decoder must move to come out right.
enum TRole : int {
  kBackground0,
  kBackground1,
  kBackground2,
  kBackground3,
  kFringeLight,  // partly transparent outline pixels just outside the figure
  kFringeMedium,
  kFringeStrong,
  kLineOuter,  // opaque outline, outermost ring
  kLineInner,
  kSkin,
  kHair,
  kDress,
  kSkinShade,
  kHairLight,
  kDressShade,
  kCollar,
  kIris,
  kPupil,
  kHighlight,
  kMouth,
  kBlush,
  kRibbon,
  kShoe,
  kRoleCount
};

inline constexpr int kBackgroundRoles = 4;

// The colour of each role before decoding, with its alpha. The transparent ones carry colour
// bytes that must never show; the fringe decodes to dark colours such as (16, 10, 13), never to
// black; alpha above 128 counts as opaque.
constexpr std::array<TRgba, kRoleCount> kRoleColours = {{
    {255, 255, 255, 0},    // kBackground0
    {40, 160, 240, 0},     // kBackground1
    {250, 30, 120, 0},     // kBackground2
    {1, 1, 1, 0},          // kBackground3
    {64, 40, 52, 32},      // kFringeLight
    {64, 40, 52, 64},      // kFringeMedium
    {64, 40, 52, 96},      // kFringeStrong
    {56, 36, 48, 128},     // kLineOuter
    {92, 62, 76, 160},     // kLineInner
    {255, 226, 204, 128},  // kSkin
    {150, 88, 52, 128},    // kHair
    {64, 112, 200, 128},   // kDress
    {236, 196, 172, 128},  // kSkinShade
    {196, 136, 84, 128},   // kHairLight
    {44, 80, 160, 128},    // kDressShade
    {246, 246, 242, 128},  // kCollar
    {60, 84, 168, 128},    // kIris
    {36, 28, 72, 128},     // kPupil
    {252, 252, 255, 128},  // kHighlight
    {208, 72, 84, 128},    // kMouth
    {255, 182, 182, 128},  // kBlush
    {224, 40, 64, 128},    // kRibbon
    {112, 62, 32, 128},    // kShoe
}};

static_assert(kRoleCount <= 24, "three index offsets per block");

constexpr std::uint8_t RoleIndex(int role) {
  constexpr int kOffsets[] = {9, 17, 2};
  return static_cast<std::uint8_t>(32 * (role % 8) + kOffsets[role / 8]);
}

bool InEllipse(int x, int y, int cx, int cy, int rx, int ry) {
  const std::int64_t dx = x - cx;
  const std::int64_t dy = y - cy;
  const std::int64_t rx2 = static_cast<std::int64_t>(rx) * rx;
  const std::int64_t ry2 = static_cast<std::int64_t>(ry) * ry;
  return dx * dx * ry2 + dy * dy * rx2 <= rx2 * ry2;
}

bool InRect(int x, int y, int left, int top, int right, int bottom) {
  return x >= left && x <= right && y >= top && y <= bottom;
}

// Within distance r of the segment from (x0, y0) to (x1, y1).
bool InStroke(int x, int y, int x0, int y0, int x1, int y1, int r) {
  const std::int64_t vx = x1 - x0;
  const std::int64_t vy = y1 - y0;
  const std::int64_t px = x - x0;
  const std::int64_t py = y - y0;
  const std::int64_t r2 = static_cast<std::int64_t>(r) * r;
  const std::int64_t length2 = vx * vx + vy * vy;
  const std::int64_t t = px * vx + py * vy;
  if (t <= 0 || length2 == 0) return px * px + py * py <= r2;
  if (t >= length2) {
    const std::int64_t qx = x - x1;
    const std::int64_t qy = y - y1;
    return qx * qx + qy * qy <= r2;
  }
  const std::int64_t cross = px * vy - py * vx;
  return cross * cross <= r2 * length2;
}

struct TArm {
  int shoulderX, shoulderY, elbowX, elbowY, handX, handY;
};

constexpr TArm kLeftArmDown{146, 200, 138, 230, 128, 258};
constexpr TArm kRightArmDown{214, 200, 222, 230, 232, 258};
constexpr TArm kLeftArmRaised{146, 200, 110, 172, 100, 130};
constexpr TArm kRightArmRaised{214, 200, 250, 172, 260, 130};

// The figure's role at (x, y), or kBackground0 outside it. Shapes later in the list paint over
// earlier ones.
int FigureRole(int x, int y, int pose) {
  const int cx = 180;
  int role = kBackground0;

  // Hair behind the head, with a lighter sheen near the top.
  if (InEllipse(x, y, cx, 120, 76, 70)) role = InEllipse(x, y, 160, 76, 30, 9) ? kHairLight : kHair;

  // Legs and shoes; the shoes meet between the feet, which closes the gap under the dress.
  if (InRect(x, y, 152, 264, 170, 292) || InRect(x, y, 190, 264, 208, 292)) role = kSkin;
  if (InEllipse(x, y, 163, 296, 21, 8) || InEllipse(x, y, 197, 296, 21, 8)) role = kShoe;

  // Neck and dress: a trapezoid widening downwards, with a darker hem.
  if (InRect(x, y, 170, 168, 190, 194)) role = kSkinShade;
  if (y >= 188 && y <= 270) {
    const int halfWidth = 34 + (24 * (y - 188)) / 82;
    if (x >= cx - halfWidth && x <= cx + halfWidth) role = y >= 258 ? kDressShade : kDress;
  }
  if (InEllipse(x, y, cx, 192, 22, 9)) role = kCollar;
  if (InEllipse(x, y, cx, 202, 8, 6)) role = kRibbon;

  // Arms: a sleeve from the shoulder to the elbow, the forearm, a round hand.
  const TArm& left = pose == 3 ? kLeftArmRaised : kLeftArmDown;
  const TArm& right = pose == 1 ? kRightArmRaised : kRightArmDown;
  for (const TArm* arm : {&left, &right}) {
    if (InStroke(x, y, arm->elbowX, arm->elbowY, arm->handX, arm->handY, 8)) role = kSkin;
    if (InStroke(x, y, arm->shoulderX, arm->shoulderY, arm->elbowX, arm->elbowY, 11))
      role = kDressShade;
    if (InEllipse(x, y, arm->handX, arm->handY, 10, 10)) role = kSkin;
  }

  // Face, then the fringe over its top.
  if (InEllipse(x, y, cx, 132, 54, 48)) {
    role = kSkin;
    const int tooth = (x % 16 < 8) ? x % 8 : 8 - x % 8;  // a zigzag edge of the fringe
    if (y <= 100 + tooth) role = kHair;
  }

  // Eyes: open with iris, pupil and highlight, or closed (pose 2) as a dark arc.
  for (const int ex : {cx - 20, cx + 20}) {
    if (pose == 2) {
      if (InEllipse(x, y, ex, 134, 10, 6) && !InEllipse(x, y, ex, 131, 10, 6)) role = kPupil;
    } else {
      if (InEllipse(x, y, ex, 134, 8, 11)) role = kIris;
      if (InEllipse(x, y, ex, 136, 4, 6)) role = kPupil;
      if (InEllipse(x, y, ex - 3, 129, 2, 2)) role = kHighlight;
    }
    const int blushX = ex < cx ? ex - 12 : ex + 12;
    if (InEllipse(x, y, blushX, 152, 8, 4)) role = kBlush;
  }

  // Mouth: a smile, an open mouth, a flat line or a small "o".
  switch (pose) {
    case 0:
      if (InEllipse(x, y, cx, 157, 10, 6) && !InEllipse(x, y, cx, 154, 10, 6)) role = kMouth;
      break;
    case 1:
      if (InEllipse(x, y, cx, 160, 7, 6)) role = kMouth;
      break;
    case 2:
      if (InRect(x, y, cx - 6, 159, cx + 6, 161)) role = kMouth;
      break;
    default:
      if (InEllipse(x, y, cx, 160, 4, 4)) role = kMouth;
      break;
  }
  return role;
}

// One pass of a square morphological filter along rows or columns: a pixel becomes set when any
// (or, for erosion, every) pixel within radius of it on its line is set. Pixels beyond the
// picture's edge do not count.
std::vector<std::uint8_t> Sweep(const std::vector<std::uint8_t>& in, int size, int radius,
                                bool alongRows, bool any) {
  std::vector<std::uint8_t> out(in.size());
  for (int line = 0; line < size; ++line) {
    for (int at = 0; at < size; ++at) {
      bool result = !any;
      for (int d = std::max(0, at - radius); d <= std::min(size - 1, at + radius); ++d) {
        const std::size_t i = alongRows ? static_cast<std::size_t>(line) * size + d
                                        : static_cast<std::size_t>(d) * size + line;
        if ((in[i] != 0) == any) {
          result = any;
          break;
        }
      }
      const std::size_t o = alongRows ? static_cast<std::size_t>(line) * size + at
                                      : static_cast<std::size_t>(at) * size + line;
      out[o] = result;
    }
  }
  return out;
}

// Fills every background gap narrower than about 2 × radius with the outline colour (a
// morphological closing). Narrow slits between arm, hair and body would otherwise close up in
// a scaled-down picture and leave tiny black islands that no fill reaches.
void CloseNarrowGaps(std::vector<int>& roles, int size, int radius) {
  std::vector<std::uint8_t> mask(roles.size());
  for (std::size_t i = 0; i < roles.size(); ++i) mask[i] = roles[i] >= kBackgroundRoles;
  const std::vector<std::uint8_t> dilated =
      Sweep(Sweep(mask, size, radius, true, true), size, radius, false, true);
  const std::vector<std::uint8_t> closed =
      Sweep(Sweep(dilated, size, radius, true, false), size, radius, false, false);
  for (std::size_t i = 0; i < roles.size(); ++i)
    if (closed[i] != 0 && mask[i] == 0) roles[i] = kLineOuter;
}

// The outline: the figure's two outermost rings become opaque dark lines, and the background
// pixels touching the figure become partly transparent, the more figure around them the more
// opaque.
void DrawOutline(std::vector<int>& roles, int size) {
  auto isFigure = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < size && y < size && roles[y * size + x] >= kBackgroundRoles;
  };
  std::vector<int> result = roles;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int figureNear = 0;  // figure pixels among the 8 neighbours
      int backgroundNear = 0;
      int backgroundWithin2 = 0;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          if (dx == 0 && dy == 0) continue;
          const bool near = dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
          const bool inside = x + dx >= 0 && y + dy >= 0 && x + dx < size && y + dy < size;
          if (isFigure(x + dx, y + dy)) {
            if (near) ++figureNear;
          } else if (inside) {
            if (near) ++backgroundNear;
            ++backgroundWithin2;
          }
        }
      const std::size_t i = static_cast<std::size_t>(y) * size + x;
      if (isFigure(x, y)) {
        if (backgroundNear > 0)
          result[i] = kLineOuter;
        else if (backgroundWithin2 > 0)
          result[i] = kLineInner;
      } else if (figureNear > 0) {
        result[i] = figureNear <= 2   ? kFringeLight
                    : figureNear <= 4 ? kFringeMedium
                                      : kFringeStrong;
      }
    }
  }
  roles = std::move(result);
}

}  // namespace

TCharacterPicture DrawCharacter(int pose) {
  if (pose < 0 || pose > 3) throw std::invalid_argument("DrawCharacter: pose out of range");
  const int size = kCharacterSize;
  std::vector<int> roles(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      roles[static_cast<std::size_t>(y) * size + x] = FigureRole(x, y, pose);
  CloseNarrowGaps(roles, size, 4);
  DrawOutline(roles, size);

  TCharacterPicture picture;
  // Entries no role uses get loud opaque colours, so a decoder that takes the wrong entry shows.
  TPrng prng(0xC0210u);
  for (auto& entry : picture.palette)
    entry = {prng.Byte(), prng.Byte(), prng.Byte(),
             static_cast<std::uint8_t>(kBm2OpaqueAlpha + prng.Below(256 - kBm2OpaqueAlpha))};
  // A pixel of index i shows, once decoded, the stored entry that the decoder moves to place i.
  for (int role = 0; role < kRoleCount; ++role)
    picture.palette[Bm2StoredIndex(RoleIndex(role))] = kRoleColours[role];

  picture.pixels.resize(roles.size());
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * size + x;
      int role = roles[i];
      // Transparent pixels in a coarse pattern of entries whose colour bytes differ.
      if (role == kBackground0) role = ((x / 5) * 3 + (y / 7) + (x ^ y) % 3) % kBackgroundRoles;
      picture.pixels[i] = RoleIndex(role);
    }
  }
  return picture;
}

}  // namespace popuran::demo
