// The one reading of colour words that every front end draws with.
#include "colourwords.h"

#include <gtest/gtest.h>

namespace {

// The row's kind decides which half of the decoded result is checked: a fixed colour must carry no
// system colour, a system colour must carry the right one, and a fault must throw the expected
// text.
TEST(ColourWord, eachWordOfTheTableReadsAsItNames) {
    for (const contract::ColourCase& c : contract::colourCases()) {
        SCOPED_TRACE(c.name);
        const auto word = static_cast<platform::Colour>(c.word);
        switch (c.kind) {
        case contract::ColourCase::Fixed: {
            const platform::DecodedColour decoded = platform::decodeColour(word);
            EXPECT_FALSE(decoded.system.has_value());
            EXPECT_EQ(contract::rgbWord(decoded.rgb), c.rgb);
            break;
        }
        case contract::ColourCase::System: {
            const platform::DecodedColour decoded = platform::decodeColour(word);
            // Stops the whole test on failure, because the next line dereferences the optional.
            ASSERT_TRUE(decoded.system.has_value());
            EXPECT_EQ(*decoded.system, c.system);
            break;
        }
        case contract::ColourCase::Fault: {
            // An invalid word is named in full; an unknown system colour by its number.
            std::string wanted = c.fault;
            if (wanted == "Invalid colour word") {
                wanted.append(" ").append(std::to_string(c.word));
            }
            EXPECT_EQ(contract::faultOf([&] { platform::decodeColour(word); }), wanted);
            break;
        }
        }
    }
}

TEST(ColourWord, redIsTheLowByteOfAPackedColour) {
    const platform::DecodedColour decoded =
        platform::decodeColour(platform::Runtime::packColour(80, 138, 226));
    // Three different channel values make any swap visible: packed, they are 0x00E28A50, with red
    // 80 (0x50) lowest. The extra parentheses keep the commas inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(decoded.rgb, (platform::Rgb{80, 138, 226}));
}

} // namespace
