// The colour scheme of the Win32 runtime services: the system's high-contrast setting and
// colours, and the colours of each control and of the 3-D edges in the scheme.
#include "platform/win32/win32contrast.h"

#include "platform/colour.h"
#include "platform/win32/win32internal.h"

#include <optional>

namespace platform::win32 {

using detail::colorRefOf;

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

Rgb rgbOf(COLORREF colour) {
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

Rgb systemRgb(int index) {
    return rgbOf(GetSysColor(index));
}

} // namespace

ColourScheme::ColourScheme(const DesignColours& design, const ContrastDesign& contrast)
    : design_(design), contrast_(contrast) {}

bool ColourScheme::follow() {
    const ContrastReport report{highContrastOn(), false,
                                SystemPalette{systemRgb(COLOR_WINDOW), systemRgb(COLOR_WINDOWTEXT),
                                              systemRgb(COLOR_BTNFACE), systemRgb(COLOR_BTNTEXT),
                                              systemRgb(COLOR_HIGHLIGHT),
                                              systemRgb(COLOR_HIGHLIGHTTEXT)}};
    const SchemeChoice choice = chooseColours(report, contrast_);
    if (choice == choice_) {
        return false;
    }
    choice_ = choice;
    return true;
}

COLORREF ColourScheme::designColour(Colour colour) const {
    const DecodedColour decoded = decodeColour(colour);
    if (decoded.system == SystemColour::ButtonText) {
        return designColour(design_.buttonText);
    }
    if (decoded.system == SystemColour::InactiveTitleText) {
        return designColour(design_.inactiveTitleText);
    }
    return colorRefOf(decoded.rgb);
}

SurfaceColours ColourScheme::coloursOf(ControlKind kind, const Look& look) const {
    if (!highContrast()) {
        const auto designRgb = [this](Colour colour) { return rgbOf(designColour(colour)); };
        return {designRgb(look.back), designRgb(look.text), designRgb(look.text)};
    }
    return highContrastColours(surfaceOf(kind, look.back, contrast_), choice_.palette);
}

EdgeColours ColourScheme::edge(bool raised) const {
    // As Windows' default scheme draws a raised or sunken edge.
    const DesignColours& c = design_;
    return {designColour(raised ? c.edgeLight : c.edgeShadow),
            designColour(raised ? c.edgeHighlight : c.edgeDarkShadow),
            designColour(raised ? c.edgeDarkShadow : c.edgeHighlight),
            designColour(raised ? c.edgeShadow : c.edgeLight)};
}

} // namespace platform::win32
