#include "HostFixture.hpp"

#include <gmock/gmock.h>

#include <array>
#include <cstring>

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
    // Only the role word differs.
    EXPECT_EQ(word(classes[0].ID(), 3), word(classes[1].ID(), 3));

    TUID controllerId{};
    ASSERT_EQ(plugin->component()->getControllerClassId(controllerId), kResultOk);
    EXPECT_EQ(VST3::UID::fromTUID(controllerId), classes[1].ID());
}


// Hosts store these 16 bytes in every project: a change, from a DPF update or
// otherwise, would lose the plug-in from every saved project. Four
// little-endian words: "DPF ", the role, the unique ID "Tvhw", the brand "Tvln".
using Uid = std::array<uint8_t, 16>;
constexpr Uid kComponentClassId = {0x20, 0x46, 0x50, 0x44, 0x73, 0x61, 0x6c, 0x63,
                                   0x77, 0x68, 0x76, 0x54, 0x6e, 0x6c, 0x76, 0x54};
constexpr Uid kControllerClassId = {0x20, 0x46, 0x50, 0x44, 0x6c, 0x72, 0x74, 0x63,
                                    0x77, 0x68, 0x76, 0x54, 0x6e, 0x6c, 0x76, 0x54};

Uid bytesOf(const TUID id)
{
    Uid bytes{};
    std::memcpy(bytes.data(), id, bytes.size());
    return bytes;
}

TEST_F(FactoryTest, ClassIdsArePinnedToTheByte)
{
    // Every version of the factory's class information.
    IPtr<IPluginFactory> factory = module->factory().get();
    ASSERT_EQ(factory->countClasses(), 2);
    FUnknownPtr<IPluginFactory2> factory2(factory);
    FUnknownPtr<IPluginFactory3> factory3(factory);
    ASSERT_TRUE(factory2);
    ASSERT_TRUE(factory3);
    const Uid expected[] = {kComponentClassId, kControllerClassId};
    for (int32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        PClassInfo info{};
        PClassInfo2 info2{};
        PClassInfoW infoW{};
        ASSERT_EQ(factory->getClassInfo(i, &info), kResultOk);
        ASSERT_EQ(factory2->getClassInfo2(i, &info2), kResultOk);
        ASSERT_EQ(factory3->getClassInfoUnicode(i, &infoW), kResultOk);
        EXPECT_EQ(bytesOf(info.cid), expected[i]);
        EXPECT_EQ(bytesOf(info2.cid), expected[i]);
        EXPECT_EQ(bytesOf(infoW.cid), expected[i]);
    }
    // The controller the component names.
    TUID controllerId{};
    ASSERT_EQ(plugin->component()->getControllerClassId(controllerId), kResultOk);
    EXPECT_EQ(bytesOf(controllerId), kControllerClassId);
}

} // namespace
} // namespace hollowtap::host::test
