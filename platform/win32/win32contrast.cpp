// The colour scheme of the Win32 runtime services: the system's high-contrast setting and
// colours, and the colours of each control and of the 3-D edges in the scheme.
#include "platform/colour.h"
#include "platform/win32/win32internal.h"
#include "platform/win32/win32runtime.h"

#include <optional>

namespace platform::win32 {

namespace {

// The answer that a test gives in place of the system's: the first character of the file that
// the environment variable LUMEN_TEST_HIGH_CONTRAST names ('1' on, anything else off), read
// anew each time; none when the variable is not set or the file cannot be read.
std::optional<bool> testsAnswer() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"LUMEN_TEST_HIGH_CONTRAST", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return std::nullopt;
    }
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    char first = 0;
    DWORD read = 0;
    const bool ok = ReadFile(file, &first, 1, &read, nullptr) != 0 && read == 1;
    CloseHandle(file);
    return ok ? std::optional<bool>(first == '1') : std::nullopt;
}

// The one place that asks Windows whether high contrast is on. Wine answers the question as
// off whatever its settings, and refuses to turn it on: a test gives the answer (testsAnswer),
// which nothing of Windows or of a player's settings gives (docs/accessibility.md).
bool highContrastOn() {
    if (const std::optional<bool> answer = testsAnswer()) {
        return *answer;
    }
    HIGHCONTRASTW setting{};
    setting.cbSize = sizeof setting;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof setting, &setting, 0) != 0 &&
           (setting.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

Rgb systemRgb(int index) {
    const COLORREF colour = GetSysColor(index);
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

} // namespace

using detail::colorRefOf;
using detail::fill;
using detail::frame;

void Win32Runtime::followContrast() {
    const ContrastReport report{highContrastOn(), false,
                                SystemPalette{systemRgb(COLOR_WINDOW), systemRgb(COLOR_WINDOWTEXT),
                                              systemRgb(COLOR_BTNFACE), systemRgb(COLOR_BTNTEXT),
                                              systemRgb(COLOR_HIGHLIGHT),
                                              systemRgb(COLOR_HIGHLIGHTTEXT)}};
    const Scheme scheme = chooseScheme(report);
    const SystemPalette palette =
        isHighContrast(scheme) ? paletteOf(scheme, report, controls_.contrast) : SystemPalette{};
    if (scheme == scheme_ && palette == palette_) {
        return;
    }
    scheme_ = scheme;
    palette_ = palette;
    if (IsWindow(controls_.window) != 0) {
        RedrawWindow(controls_.window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
}

COLORREF Win32Runtime::designColour(Colour colour) const {
    const DecodedColour decoded = decodeColour(colour);
    if (decoded.system == SystemColour::ButtonText) {
        return designColour(controls_.designColours.buttonText);
    }
    if (decoded.system == SystemColour::InactiveTitleText) {
        return designColour(controls_.designColours.inactiveTitleText);
    }
    return RGB(decoded.rgb.red, decoded.rgb.green, decoded.rgb.blue);
}

SurfaceColours Win32Runtime::coloursOf(HWND hwnd) const {
    const Look& look = lookOf(hwnd);
    if (!isHighContrast(scheme_)) {
        const auto rgbOf = [this](Colour colour) {
            const COLORREF value = designColour(colour);
            return Rgb{GetRValue(value), GetGValue(value), GetBValue(value)};
        };
        return {rgbOf(look.back), rgbOf(look.text), rgbOf(look.text)};
    }
    ControlKind kind = ControlKind::Card;
    if (hwnd == controls_.window) {
        kind = ControlKind::Window;
    } else if (hwnd == controls_.picture.hwnd) {
        kind = ControlKind::PictureBox;
    } else if (hwnd == controls_.completeLabel.hwnd || hwnd == controls_.secondsLabel.hwnd) {
        kind = ControlKind::SecondsLabel;
    }
    return highContrastColours(surfaceOf(kind, look.back, controls_.contrast), palette_);
}

void Win32Runtime::drawEdge(HDC dc, RECT area, bool raised) const {
    // Two lines a side, as Windows' default scheme draws a raised or sunken edge; the bottom
    // and right lines lie over the top and left ones at the corners.
    const DesignColours& c = controls_.designColours;
    const COLORREF outerTopLeft = designColour(raised ? c.edgeLight : c.edgeShadow);
    const COLORREF innerTopLeft = designColour(raised ? c.edgeHighlight : c.edgeDarkShadow);
    const COLORREF outerBottomRight = designColour(raised ? c.edgeDarkShadow : c.edgeHighlight);
    const COLORREF innerBottomRight = designColour(raised ? c.edgeShadow : c.edgeLight);
    for (const auto& [topLeft, bottomRight] :
         {std::pair{outerTopLeft, outerBottomRight}, std::pair{innerTopLeft, innerBottomRight}}) {
        fill(dc, RECT{area.left, area.top, area.right, area.top + 1}, topLeft);
        fill(dc, RECT{area.left, area.top, area.left + 1, area.bottom}, topLeft);
        fill(dc, RECT{area.left, area.bottom - 1, area.right, area.bottom}, bottomRight);
        fill(dc, RECT{area.right - 1, area.top, area.right, area.bottom}, bottomRight);
        InflateRect(&area, -1, -1);
    }
}

void Win32Runtime::drawPictureEdge(HWND picture) {
    HDC dc = GetWindowDC(picture);
    if (dc == nullptr) {
        return;
    }
    RECT area{};
    GetWindowRect(picture, &area);
    OffsetRect(&area, -area.left, -area.top);
    if (isHighContrast(scheme_)) {
        frame(dc, area, 2, colorRefOf(palette_.windowText));
    } else {
        drawEdge(dc, area, false);
    }
    ReleaseDC(picture, dc);
}

} // namespace platform::win32
