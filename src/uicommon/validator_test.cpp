/*
 * Pins what Validator returns, as literal numbers and texts, for delays, device types, codecs and
 * its meta-object. The values come from the real enum maps and core rules, not from substitutes,
 * so a change in those can fail these tests as well. Validator keeps no state that the tests need
 * to prepare, and each test makes its own. Only the codec test needs an application object, and
 * within it the checks of untranslated text have to come before the catalogue is loaded.
 */
#include "uicommon/validator.h"

#include <gtest/gtest.h>

#include <QtCore/QMetaMethod>

#include "uicommon_testing/gui_test_app.h"
#include "uicommon_testing/test_translation.h"

namespace CorvaneCommon::Ui {
namespace {

// Reduces a list of maps to its numbers so that order and content can be compared in one step. An
// entry without "number" would show up as 0.
QList<int> Numbers(const QVariantList& list) {
  QList<int> numbers;
  for (const QVariant& entry : list) numbers << entry.toMap().value(QStringLiteral("number")).toInt();
  return numbers;
}

TEST(ValidatorTest, ReceiveDelays) {
  const Validator v;
  EXPECT_EQ(v.getRtpRecvDelay(DeviceType::SipProxy), 60u);
  EXPECT_EQ(v.getRtpRecvDelayMax(DeviceType::SipProxy), 120u);
  EXPECT_EQ(v.getRtpRecvDelay(DeviceType::Desktop), 15u);
  EXPECT_EQ(v.getRtpRecvDelayMax(DeviceType::Desktop), 30u);
  // Below the SipProxy minimum of 60 the delay is raised; the next line shows that 80, already
  // above it, is left alone.
  EXPECT_EQ(v.getValidRecvDelay(DeviceType::SipProxy, 40), 60u);
  EXPECT_EQ(v.getValidRecvDelay(DeviceType::SipProxy, 80), 80u);
  // 5 is below the Desktop default of 15 and still comes back unchanged, because only SipProxy has
  // a minimum.
  EXPECT_EQ(v.getValidRecvDelay(DeviceType::Desktop, 5), 5u);
  EXPECT_EQ(v.getValidRecvDelayMax(DeviceType::SipProxy, 119), 120u);
  EXPECT_EQ(v.getValidRecvDelayMax(DeviceType::SipProxy, 200), 200u);
  EXPECT_EQ(v.getValidRecvDelayMax(DeviceType::VQ534, 1), 1u);
}

TEST(ValidatorTest, DeviceTypePredicatesAndScreens) {
  const Validator v;
  struct Row {
    DeviceType type;
    bool vq5xx, vq542Like, gateway, channels, service;
    quint32 controlScreen;
    qint32 serviceSlot;  // on screen 4
  };
  // Lists each of the 25 named types once, then two numbers outside the enum, 25 and -1, which
  // must get the same answers as None. VQ546S is the one row with a control screen but -2 as its
  // slot.
  const Row rows[] = {
      {DeviceType::None, false, false, false, false, false, 0, -2},
      {DeviceType::VQ534, false, false, true, false, false, 0, -2},
      {DeviceType::Desktop, false, false, false, true, false, 0, -2},
      {DeviceType::VQ531, true, false, false, false, false, 0, -2},
      {DeviceType::VQ532, true, true, false, false, false, 0, -2},
      {DeviceType::VQ533, true, false, false, false, false, 0, -2},
      {DeviceType::VQ533P, true, true, false, false, false, 0, -2},
      {DeviceType::VQ535, true, false, false, false, false, 0, -2},
      {DeviceType::VQ538, true, true, false, false, false, 4, 8},
      {DeviceType::VQ540, true, true, false, false, false, 0, -2},
      {DeviceType::VQ542, true, true, false, false, false, 6, 12},
      {DeviceType::VQ546, true, true, false, false, false, 3, 14},
      {DeviceType::VQ546S, true, true, false, false, false, 3, -2},
      {DeviceType::VQ550, true, true, false, false, false, 4, 18},
      {DeviceType::VQ554, true, true, false, false, false, 6, 12},
      {DeviceType::VQ562, true, true, false, false, false, 4, 12},
      {DeviceType::VQ570, true, true, false, false, false, 4, 18},
      {DeviceType::VQ570T, true, true, false, false, false, 4, 18},
      {DeviceType::SipProxy, false, false, false, true, false, 0, -2},
      {DeviceType::Trunk, false, false, false, false, false, 0, -2},
      {DeviceType::Ingest, false, false, false, true, false, 0, -2},
      {DeviceType::Virtual, false, false, false, true, false, 0, -2},
      {DeviceType::DECT, false, false, false, false, false, 0, -2},
      {DeviceType::VQ537, false, false, true, false, false, 0, -2},
      {DeviceType::Omnimed, false, false, false, false, true, 0, -2},
      {static_cast<DeviceType>(25), false, false, false, false, false, 0, -2},
      {static_cast<DeviceType>(-1), false, false, false, false, false, 0, -2},
  };
  for (const Row& r : rows) {
    // Adds the type's number to each failure message. Since the checks are EXPECTs, one bad row
    // doesn't hide the rows after it.
    SCOPED_TRACE(static_cast<int>(r.type));
    EXPECT_EQ(v.isDeviceTypeVq5xx(r.type), r.vq5xx);
    EXPECT_EQ(v.isDeviceTypeVq542Like(r.type), r.vq542Like);
    EXPECT_EQ(v.isGatewayDevice(r.type), r.gateway);
    EXPECT_EQ(v.canSetChannelsCount(r.type), r.channels);
    EXPECT_EQ(v.isServiceDevice(r.type), r.service);
    EXPECT_EQ(v.getControlScreenIndexByType(r.type), r.controlScreen);
    EXPECT_EQ(v.getServiceChannelSlot(r.type, 4), r.serviceSlot);
  }
  // The slot depends on the screen as well as on the type: VQ562 gives 12 on screens 4 and 9 but
  // -2 on screen 5.
  EXPECT_EQ(v.getServiceChannelSlot(DeviceType::VQ562, 9), 12);
  EXPECT_EQ(v.getServiceChannelSlot(DeviceType::VQ562, 5), -2);
  EXPECT_EQ(v.getServiceChannelSlot(DeviceType::VQ546S, 3), -2);
  // -1 wraps to the largest uint32_t on its way to the core, and VQ542 still gives 12, the same as
  // on screen 4 in the table.
  EXPECT_EQ(v.getServiceChannelSlot(DeviceType::VQ542, -1), 12);

  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces; the single-entry list below has no comma and needs none.
  EXPECT_EQ(v.getAvailableIoCount(DeviceType::Desktop), (QStringList{"1", "2"}));
  EXPECT_EQ(v.getAvailableIoCount(DeviceType::SipProxy), QStringList{"16"});
  EXPECT_EQ(v.getAvailableIoCount(DeviceType::Virtual),
            (QStringList{"1", "2", "4", "6", "8", "16", "17", "24", "32"}));
  EXPECT_TRUE(v.getAvailableIoCount(DeviceType::VQ542).isEmpty());
  EXPECT_TRUE(v.getAvailableIoCount(static_cast<DeviceType>(77)).isEmpty());
}

TEST(ValidatorTest, CodecListsFollowTheCoreRules) {
  // Qt attaches translators to the application object, so one has to exist before the catalogue is
  // used further down.
  testing_support::EnsureGuiApplication();
  const Validator v;
  const auto v3 = RtpPayloadProtocolVersion::Compressed;
  const auto v4 = RtpPayloadProtocolVersion::CompressedPcm;
  EXPECT_EQ(Numbers(v.getAvailableRtpCodecs(DeviceType::Desktop, v3)), (QList<int>{3, 7, 11, 15, 27}));
  // Same device and version as above; only 27 goes, being over the PCM limit of 15.
  EXPECT_EQ(Numbers(v.getAvailablePcmRtpCodecs(DeviceType::Desktop, v3)), (QList<int>{3, 7, 11, 15}));
  // Going from version 3 to version 4 adds codec 28 to the list.
  EXPECT_EQ(Numbers(v.getAvailableRtpCodecs(DeviceType::Ingest, v4)), (QList<int>{3, 7, 11, 15, 27, 28}));
  EXPECT_EQ(Numbers(v.getAvailablePcmRtpCodecs(DeviceType::Ingest, v4)), (QList<int>{3, 7, 11, 15}));
  EXPECT_EQ(Numbers(v.getAvailableRtpCodecs(DeviceType::Desktop, RtpPayloadProtocolVersion::Legacy)),
            QList<int>{3});
  // A hardware panel speaks 16-bit PCM only; its emulator gets the compressed codecs.
  EXPECT_EQ(Numbers(v.getAvailableRtpCodecs(DeviceType::VQ542, v4)), QList<int>{3});
  // Only the device class differs from the call above, so the longer list is due to it alone.
  EXPECT_EQ(Numbers(v.getAvailableRtpCodecs(DeviceType::VQ542, v4, Vq5xxDeviceClass::Emulator)),
            (QList<int>{3, 7, 11, 15, 27, 28}));
  EXPECT_EQ(Numbers(v.getAvailablePcmRtpCodecs(DeviceType::VQ542, v4, Vq5xxDeviceClass::Emulator)),
            (QList<int>{3, 7, 11, 15}));
  // MaxVersion is an alias of version 5. Even the None type has at least one codec there, so
  // enabled does not mean that a real device was chosen.
  EXPECT_TRUE(v.isRtpCodecEnabled(DeviceType::None, RtpPayloadProtocolVersion::MaxVersion));
  EXPECT_TRUE(v.isRtpCodecEnabled(DeviceType::SipProxy, v3, Vq5xxDeviceClass::Emulator));

  const QVariantList codecs = v.getAvailableRtpCodecs(DeviceType::Desktop, v3);
  // Entry 3 comes first and 27 last, so these two lines check the text of one PCM and one
  // compressed codec.
  EXPECT_EQ(codecs.front().toMap().value("string"), QStringLiteral("PCM Fixed 16-bit"));
  EXPECT_EQ(codecs.back().toMap().value("string"), QStringLiteral("Compressed (Opus)"));

  const QVariantList complexities = v.getAllComplexities();
  ASSERT_EQ(complexities.size(), 10);
  // Compares the whole map, so an additional key or a number of another value would fail, not just
  // a wrong text.
  EXPECT_EQ(complexities.front(), QVariant(QVariantMap{{"number", 1}, {"string", "1"}}));
  EXPECT_EQ(complexities.back(), QVariant(QVariantMap{{"number", 10}, {"string", "10"}}));
  // Has to run before the catalogue below is created, while tr() still returns the source texts.
  EXPECT_EQ(v.getAllAudioCodecPresets(),
            (QVariantList{QVariantMap{{"number", 0}, {"string", "Default"}},
                          QVariantMap{{"number", 1}, {"string", "Custom"}}}));
  testing_support::ScopedTestCatalogue catalogue;
  // Stops here if the catalogue did not load; otherwise the next line would report a wrong
  // translation instead of the real cause.
  ASSERT_TRUE(catalogue.installed());
  // The same Validator as before now answers in Russian, which shows that the texts are looked up
  // per call and not kept.
  EXPECT_EQ(v.getAllAudioCodecPresets().back().toMap().value("string"), QStringLiteral("Своя"));
}

TEST(ValidatorTest, MetaObjectMarksTheShortFormsAsOverloads) {
  const Validator v;
  const QMetaObject* mo = v.metaObject();
  EXPECT_STREQ(mo->classInfo(mo->indexOfClassInfo("QML.Singleton")).value(), "true");
  // Skips the methods inherited from the base class, so the indexes below count only Validator's
  // own.
  const int first = mo->methodOffset();
  // 17 methods plus one short form for each of the three codec methods with a default argument
  // make 20. The ASSERT also protects the fixed indexes below, which go up to 19.
  ASSERT_EQ(mo->methodCount() - first, 20);
  EXPECT_EQ(mo->method(first).name(), "getRtpRecvDelayMax");
  // Six methods come before it, so index 6 is the full codec method with three parameters. Its
  // short form follows directly at 7, with two parameters and marked as cloned.
  EXPECT_EQ(mo->method(first + 6).parameterCount(), 3);
  EXPECT_EQ(mo->method(first + 7).name(), "getAvailableRtpCodecs");
  EXPECT_EQ(mo->method(first + 7).parameterCount(), 2);
  EXPECT_TRUE(mo->method(first + 7).attributes() & QMetaMethod::Cloned);
  // The last index, 19, confirms that the short forms have shifted the later methods by exactly
  // three: without them this one would be at 16.
  EXPECT_EQ(mo->method(first + 19).name(), "isServiceDevice");
}

}  // namespace
}  // namespace CorvaneCommon::Ui
