// Prints the window's design as JSON for the test harness: the values the program is built
// from, computed by the same constants and helpers, with their pixels at 96 DPI.
#include "game/rules.h"
#include "platform/runtime.h"
#include "platform/twips.h"
#include "window/design.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace {

namespace design = window::design;

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            // Bytes from 0x80 up also land here, because the test above compares them as unsigned
            // char. UTF-8 sequences therefore pass through whole, even where char is signed.
            out += c;
        }
    }
    return out + "\"";
}

// Ten significant digits without trailing zeros: 15.0 gives 15 and 4.5 gives 4.5. The value must
// be finite, since JSON has no form for infinity or NaN.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A colour word 0x00BBGGRR as [red, green, blue].
std::string rgb(platform::Colour colour) {
    // Red sits in the low byte, so 0x00E28A50 gives [80, 138, 226]. The top byte is ignored.
    const auto word = static_cast<unsigned>(colour);
    return "[" + std::to_string(word & 0xFFU) + ", " + std::to_string((word >> 8U) & 0xFFU) + ", " +
           std::to_string((word >> 16U) & 0xFFU) + "]";
}

// The same output form for a colour held as separate channels, so a reader of the JSON need not
// know which type a colour came from.
std::string rgb(platform::Rgb colour) {
    return "[" + std::to_string(colour.red) + ", " + std::to_string(colour.green) + ", " +
           std::to_string(colour.blue) + "]";
}

// A JSON array of the values in the order given; with no values it is [].
std::string list(std::initializer_list<double> values) {
    std::string out = "[";
    for (const double value : values) {
        // Only the opening bracket is there before the first value, so a size above 1 means that a
        // comma is due.
        out += (out.size() > 1 ? ", " : "") + number(value);
    }
    return out + "]";
}

// Keeps the order of its input, so entry i here belongs to entry i of the list that measure builds
// from the same twips.
std::string pixels(std::initializer_list<double> twips) {
    std::string out = "[";
    for (const double value : twips) {
        out += (out.size() > 1 ? ", " : "") + std::to_string(platform::twipsToPixels(value));
    }
    return out + "]";
}

// `value` must already be JSON text, because object copies it as it stands: text has to go through
// quoted first, while numbers, arrays and nested objects go in bare. `key` is only a view, so its
// characters must outlive the call, as literals do.
struct Entry {
    std::string_view key;
    std::string value;
};

// A JSON object; `separator` stands between its members.
std::string object(std::initializer_list<Entry> entries, std::string_view separator = " ") {
    std::string out = "{";
    bool first = true;
    for (const Entry& entry : entries) {
        out += first ? "" : ",";
        // The separator follows the comma and also precedes the first member, so the default gives
        // { "a": 1, "b": 2 }, and a separator with a line break puts each member on its own line.
        out += separator;
        out += quoted(entry.key) + ": " + entry.value;
        first = false;
    }
    // Any separator but the single space puts the closing brace on a line of its own.
    return out + (separator == " " ? " }" : "\n}");
}

// A place or a box in twips and in pixels.
std::string measure(std::initializer_list<double> twips) {
    return object({{"twips", list(twips)}, {"pixels", pixels(twips)}});
}

// Readers tell the four figures apart by position alone: left, top, width, height.
std::string box(const design::Box& b) {
    return measure({b.left, b.top, b.width, b.height});
}

// The size appears both in points and in converted pixels; `bold` is a bare JSON true or false,
// not a string.
std::string font(const design::Font& f) {
    return object({{"family", quoted(f.family)},
                   {"points", number(f.points)},
                   {"pixels", std::to_string(platform::pointsToPixels(f.points))},
                   {"bold", f.bold ? "true" : "false"}});
}

} // namespace

int main() {
    const auto& system = design::kSystemColourValues;
    // Shared by both high-contrast palettes, so that their objects have the same keys.
    const auto palette = [](const platform::SystemPalette& own) {
        return object({{"window", rgb(own.window)},
                       {"window_text", rgb(own.windowText)},
                       {"button", rgb(own.button)},
                       {"button_text", rgb(own.buttonText)},
                       {"highlight", rgb(own.highlight)},
                       {"highlight_text", rgb(own.highlightText)}});
    };
    // The inner calls return finished strings before the outer object joins them. Only the outer
    // one gets the line-break separator, so each top-level member takes one line with its nested
    // objects inline. Keys are not checked for duplicates, so a new one must be unique within its
    // object.
    const std::string json = object(
        {
            {"title", quoted(design::kTitle)},
            {"application_name", quoted(design::kApplicationName)},
            {"application_id", quoted(design::kApplicationId)},
            {"version", quoted(design::kVersion)},
            {"twips_per_pixel", number(platform::kTwipsPerPixel)},
            {"client", measure({design::kClientWidth, design::kClientHeight})},
            {"timer_interval_ms", std::to_string(design::kTimerIntervalMs)},
            {"judgement_pause_ms", std::to_string(game::kJudgementPauseMs)},
            {"max_cards", std::to_string(platform::kMaxCards)},
            {"colours", object({{"face_down", rgb(game::kFaceDownColour)},
                                {"reveal", rgb(game::kRevealColour)},
                                {"board", rgb(design::kBoardColour)},
                                {"black", rgb(design::kBlack)}})},
            {"system_colours", object({{"button_text", rgb(system.buttonText)},
                                       {"inactive_title_text", rgb(system.inactiveTitleText)},
                                       {"edge_dark_shadow", rgb(system.edgeDarkShadow)},
                                       {"edge_shadow", rgb(system.edgeShadow)},
                                       {"edge_light", rgb(system.edgeLight)},
                                       {"edge_highlight", rgb(system.edgeHighlight)}})},
            {"contrast",
             object({{"own_high_contrast", palette(design::kContrast.ownHighContrast)},
                     {"own_high_contrast_dark", palette(design::kContrast.ownHighContrastDark)},
                     {"more_contrast_edge", rgb(design::kContrast.moreContrastEdge)},
                     {"edge_pixels", std::to_string(platform::kContrastEdgePixels)},
                     {"text_ratio", number(platform::kHighContrastTextRatio)}})},
            {"card", measure({game::kCardWidth, game::kCardHeight})},
            {"pitch", measure({game::kColumnPitch, game::kRowPitch})},
            {"board",
             measure({game::kBoardLeft, game::kBoardTop, game::kBoardWidth, game::kBoardHeight})},
            {"picture", box(design::kPicture)},
            {"card_template", box(design::kCardTemplate)},
            {"complete_label", box(design::kCompleteLabel)},
            {"complete_message_at",
             measure({game::kCompleteMessageLeft, game::kCompleteMessageTop})},
            {"seconds_label", box(design::kSecondsLabel)},
            {"fonts", object({{"card", font(design::kCardFont)},
                              {"complete", font(design::kCompleteFont)},
                              {"seconds", font(design::kSecondsFont)}})},
            {"complete_caption", quoted(design::kCompleteCaption)},
            {"menu", object({{"game", quoted(design::kGameMenu)},
                             {"new_game", quoted(design::kNewGameMenu)},
                             {"twin20", quoted(design::kTwin20)},
                             {"twin36", quoted(design::kTwin36)},
                             {"exit", quoted(design::kExit)}})},
        },
        "\n  ");
    std::fputs((json + "\n").c_str(), stdout);
    return std::ferror(stdout) ? 1 : 0;
}
