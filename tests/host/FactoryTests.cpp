#include "HostFixture.hpp"

#include <gmock/gmock.h>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

using namespace Steinberg;

namespace hollowtap::host::test {
namespace {

using FactoryTest = HostTest;

// Class IDs are four little-endian words; each word is four characters.
std::string word(const VST3::UID& uid, int index)
{
    const auto& bytes = uid.data();
    std::string text;
    for (int i = 3; i >= 0; --i)
        text += static_cast<char>(bytes[static_cast<size_t>(index * 4 + i)]);
    return text;
}

TEST_F(FactoryTest, InformationNamesTheVendorWithAnEmptyUrl)
{
    const auto info = module->factory().info();
    EXPECT_EQ(info.vendor(), "Tavelin");
    EXPECT_EQ(info.url(), "");
    EXPECT_EQ(info.email(), "");
    EXPECT_EQ(info.flags(), static_cast<int32>(PFactoryInfo::kUnicode));
}

TEST_F(FactoryTest, OffersTheComponentAndItsController)
{
    const auto classes = module->factory().classInfos();
    ASSERT_EQ(classes.size(), 2u);
    const char* categories[] = {kVstAudioEffectClass, kVstComponentControllerClass};
    const char* roles[] = {"clas", "ctrl"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(categories[i]);
        const auto& info = classes[i];
        EXPECT_EQ(info.name(), "Tavelin Hollowtap");
        EXPECT_EQ(info.category(), categories[i]);
        EXPECT_EQ(info.vendor(), "Tavelin");
        EXPECT_EQ(info.version(), "0.1.1");
        EXPECT_EQ(info.subCategoriesString(), "Fx|Dynamics|EQ");
        // DPF names its own interface layer before the version it follows.
        EXPECT_THAT(info.sdkVersion(), ::testing::EndsWith(" 3.7.4"));
        EXPECT_EQ(info.classFlags(), static_cast<uint32>(Vst::kDistributable));
        EXPECT_EQ(info.cardinality(), PClassInfo::kManyInstances);
        EXPECT_EQ(word(info.ID(), 0), "DPF ");
        EXPECT_EQ(word(info.ID(), 1), roles[i]);
        EXPECT_EQ(word(info.ID(), 2), "Tvhw");
    }
    // The fourth word is DPF's; only the role word may differ.
    EXPECT_EQ(word(classes[0].ID(), 3), word(classes[1].ID(), 3));

    TUID controllerId{};
    ASSERT_EQ(plugin->component()->getControllerClassId(controllerId), kResultOk);
    EXPECT_EQ(VST3::UID::fromTUID(controllerId), classes[1].ID());
}

} // namespace
} // namespace hollowtap::host::test
