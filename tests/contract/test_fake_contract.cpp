// The runtime contract on the recording double, and the one reading of colour words.
#include "fakeruntime.h"
#include "platform/twips.h"
#include "runtime_contract.h"

namespace {

using contract::Place;
using platform::Control;
using testing_support::ControlState;
using testing_support::FakeRuntime;

// The double records twips and colour words; what it shows is what those words say.
class FakeAdapter {
public:
    platform::Runtime& rt() { return fake_; }
    platform::Services& services() { return fake_; }
    void settle() {}

    Place place(Control control) { return placeOf(fake_.state(control)); }
    Place templatePlace() { return placeOf(fake_.cardTemplate); }
    // The double keeps no containers: a card that exists is one of the picture box's.
    bool inPictureBox(std::int16_t index) { return fake_.cardExists(index); }

    std::uint32_t shownColour(Control control) { return resolve(fake_.state(control).backColor); }
    std::uint32_t templateColour() { return resolve(fake_.cardTemplate.backColor); }
    // The double's desktop: two system colours unlike each other and unlike the design's.
    std::uint32_t systemColour(Control, platform::SystemColour colour) {
        return colour == platform::SystemColour::ButtonText ? 0x0010'2030U : 0x0040'5060U;
    }

private:
    static Place placeOf(const ControlState& state) {
        return {platform::twipsToPixels(state.left), platform::twipsToPixels(state.top),
                platform::twipsToPixels(state.width), platform::twipsToPixels(state.height)};
    }
    std::uint32_t resolve(platform::Colour word) {
        const platform::DecodedColour decoded = platform::decodeColour(word);
        return decoded.system ? systemColour(platform::frmmain, *decoded.system)
                              : contract::rgbWord(decoded.rgb);
    }

    FakeRuntime fake_;
};

} // namespace

namespace contract {
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, RuntimeContract, FakeAdapter);
// Clicks, ticks, fonts and the system clock need a screen and an event loop, which the double
// does not have: the game's tests call its handlers themselves and set its clock.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ScreenRuntimeContract);
} // namespace contract
