import QtQuick
import QtQuick.Controls
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: abonentComponent
        QtObject {
            property bool valid: true
            property int inVu: -100
            property int outVu: -100
            property int inVuStereoSecond: -100
            property int outVuStereoSecond: -100
            property int deviceType: CrvCommonUi.Enums.DeviceType.Desktop
            property real inGain: 0
            property real outGain: 0
            property int audioIoMode: CrvCommonUi.Enums.AudioIoMode.Default
            property var inCalls: []
            property var outCalls: []
            signal gainApplied()
            function setAndApplyInGain(gain) { inCalls = inCalls.concat([gain]) }
            function setAndApplyOutGain(gain) { outCalls = outCalls.concat([gain]) }
        }
    }

    Component {
        id: meterComponent
        GainMeterHost {}
    }

    CrvTestCase {
        name: "GainRows"

        function makeMeter(abonentProps) {
            const abonent = abonentProps === null ? null
                          : createTemporaryObject(abonentComponent, host, abonentProps || {})
            const meter = createTemporaryObject(meterComponent, host, { abonent: abonent })
            verify(meter)
            return meter
        }

        function fuzzy(actual, expected, what) {
            fuzzyCompare(actual, expected, 1e-9, what)
        }

        // Made with nothing around it but its abonent: the meter reads no host's settings, its tick
        // lines show by its own default, and its host may turn them off.
        function test_made_with_its_own_defaults() {
            const meter = makeMeter({})
            compare(meter.showTickmarks, true)
            compare(findChild(meter, "inBar").showTickmarks, true)
            meter.showTickmarks = false
            compare(findChild(meter, "outBar").showTickmarks, false)
        }

        function test_gain_to_value_and_back_data() {
            return [
                { tag: "0 dB", gain: 0, value: 61.0 },
                { tag: "+12", gain: 12, value: 109.4 },
                { tag: "+6", gain: 6, value: 85.2 },
                { tag: "-12", gain: -12, value: 12.6 },
                { tag: "-19.9", gain: -19.9, value: -19.2 },
                { tag: "-20", gain: -20, value: -20 },
                { tag: "-80", gain: -80, value: -80 }
            ]
        }

        function test_gain_to_value_and_back(data) {
            const s = makeMeter().inRow.sliderItem
            s.updateGain(7.7)
            s.updateGain(data.gain)
            if (data.gain > -20)
                fuzzy(s.calculateSliderValue(data.gain), data.value, "calculateSliderValue")
            fuzzy(s.slider.value, data.value, "value")
            fuzzy(s.gain, data.gain, "gain back")
        }

        function test_every_tenth_maps_back_to_itself() {
            const s = makeMeter().inRow.sliderItem
            for (let tenths = -800; tenths <= 120; ++tenths) {
                const g = tenths / 10
                s.updateGain(g)
                if (Math.abs(s.gain - g) > 1e-9)
                    fail("gain " + g + " came back as " + s.gain)
            }
            fuzzy(s.slider.to, 109.4)
            fuzzy(s.slider.from, -80)
        }

        function test_value_to_gain_data() {
            return [
                { tag: "61.1", value: 61.1, gain: 0.1, settled: 61.4 },
                { tag: "61.2", value: 61.2, gain: 0.1, settled: 61.4 },
                { tag: "-19.9", value: -19.9, gain: -20, settled: -20 },
                { tag: "-19.6", value: -19.6, gain: -20, settled: -20 },
                { tag: "-19.5", value: -19.5, gain: -19.9, settled: -19.2 },
                { tag: "-50", value: -50, gain: -50, settled: -50 }
            ]
        }

        function test_value_to_gain(data) {
            const s = makeMeter().inRow.sliderItem
            s.updateGain(5)
            s.slider.value = data.value
            fuzzy(s.gain, data.gain, "gain")
            fuzzy(s.slider.value, data.settled, "settled value")
        }

        function test_up_and_down_keys() {
            const meter = makeMeter()
            const s = meter.inRow.sliderItem
            fuzzy(s.slider.value, 61.0)
            s.slider.forceActiveFocus()
            keyClick(Qt.Key_Up)
            fuzzy(s.gain, 0.1)
            fuzzy(s.slider.value, 61.4)
            for (let i = 0; i < 3; ++i)
                keyClick(Qt.Key_Up)
            fuzzy(s.gain, 0.4)
            fuzzy(s.slider.value, 62.6)
            for (const v of [62.5, 62.4, 62.3]) {
                keyClick(Qt.Key_Down)
                fuzzy(s.slider.value, v)
                fuzzy(s.gain, 0.4)
            }
            keyClick(Qt.Key_Down)
            fuzzy(s.slider.value, 62.2)
            fuzzy(s.gain, 0.3)
            // The keys are the user's: one call after the quiet time, with the last gain.
            const abonent = meter.abonent
            tryVerify(() => abonent.inCalls.length > 0, 3000)
            compare(abonent.inCalls, [0.3])
            compare(abonent.outCalls, [])
        }

        function test_reset_button() {
            const meter = makeMeter()
            const s = meter.inRow.sliderItem
            mouseClick(meter.resetButton)
            fuzzy(s.gain, -1.5)
            fuzzy(s.slider.value, 54.9)
            tryVerify(() => meter.abonent.inCalls.length > 0, 3000)
            compare(meter.abonent.inCalls, [-1.5])
        }

        function test_text_entry_data() {
            return [
                { tag: "99 Enter", typed: "99", key: Qt.Key_Enter, gain: 12.0, text: "12.0" },
                { tag: "-95 Return", typed: "-95", key: Qt.Key_Return, gain: -80.0, text: "-80.0" },
                { tag: "-7.5 Enter", typed: "-7.5", key: Qt.Key_Enter, gain: -7.5, text: "-7.5" },
                { tag: "empty, focus lost", typed: "", key: 0, gain: 0.0, text: "0.0" },
                { tag: "lone minus", typed: "-", key: Qt.Key_Return, gain: 5.0, text: "-" }
            ]
        }

        function test_text_entry(data) {
            const meter = makeMeter()
            const s = meter.inRow.sliderItem
            s.updateGain(5)
            const field = meter.inText
            compare(field.text, "5.0")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            for (const ch of data.typed)
                keyClick(ch)
            compare(field.text, data.typed)
            if (data.key)
                keyClick(data.key)
            else
                meter.outText.forceActiveFocus()
            fuzzy(s.gain, data.gain, "gain")
            compare(field.text, data.text)
        }

        function test_modes_data() {
            const M = CrvCommonUi.Enums.AudioIoMode
            // Visible items: input slider, bars and output slider; the bar width.
            return [
                { tag: "no abonent", mode: -1, items: [], width: 22 },
                { tag: "Default", mode: M.Default, items: ["inSlider", "inBar", "outBar", "outSlider"], width: 18 },
                { tag: "MonoIo", mode: M.MonoIo, items: ["inSlider", "inBar", "outBar", "outSlider"], width: 18 },
                { tag: "MonoIn", mode: M.MonoIn, items: ["inSlider", "inBar"], width: 22 },
                { tag: "MonoOut", mode: M.MonoOut, items: ["outBar", "outSlider"], width: 22 },
                { tag: "StereoIo", mode: M.StereoIo,
                  items: ["inSlider", "inBar", "inBarSecond", "outBar", "outBarSecond", "outSlider"], width: 12 },
                { tag: "StereoIn", mode: M.StereoIn, items: ["inSlider", "inBar", "inBarSecond"], width: 12 },
                { tag: "StereoOut", mode: M.StereoOut, items: ["outBar", "outBarSecond", "outSlider"], width: 12 }
            ]
        }

        function test_modes(data) {
            const meter = makeMeter(data.mode < 0 ? null : { audioIoMode: data.mode })
            compare(meter.calculateIndicatorWidth(), data.width)
            const all = ["inSlider", "inBar", "inBarSecond", "outBar", "outBarSecond", "outSlider"]
            waitForRendering(meter)
            for (const name of all) {
                const item = findChild(meter, name)
                verify(item, name)
                compare(item.visible, data.items.indexOf(name) >= 0, name)
                if (item.visible && name.indexOf("Bar") >= 0)
                    compare(item.width, data.width, name + " width")
                if (item.visible && name.indexOf("Slider") >= 0) {
                    compare(item.width, 15, name + " width")
                    verify(item.height > 200, name + " fills the row's height")
                }
            }
        }

        function test_levels_and_gains_follow_the_abonent() {
            const D = CrvCommonUi.Enums.DeviceType
            const meter = makeMeter({ inVu: -10, outVu: 3, inVuStereoSecond: -20, outVuStereoSecond: -30,
                                      inGain: 2, outGain: -4 })
            compare([meter.inLevel, meter.outLevel, meter.inLevelSecond, meter.outLevelSecond], [-10, 3, -20, -30])
            compare(findChild(meter, "inBar").audioLevel, -10)
            compare(findChild(meter, "outBar").audioLevel, 3)
            fuzzy(meter.inRow.sliderItem.gain, 2)
            fuzzy(meter.outRow.sliderItem.gain, -4)
            meter.abonent.deviceType = D.DECT
            compare([meter.inGain, meter.outGain], [0, 0])
            fuzzy(meter.inRow.sliderItem.gain, 0)
            meter.abonent.deviceType = D.Desktop
            meter.abonent.valid = false
            compare([meter.inLevel, meter.outLevel, meter.inLevelSecond, meter.outLevelSecond], [-100, -100, -100, -100])
            compare([meter.inGain, meter.outGain], [0, 0])
            meter.abonent = null
            verify(!meter.stereo && !meter.enableInput && !meter.enableOutput)
        }

        function test_abonent_gain_moves_the_slider_and_is_not_sent_back() {
            const meter = makeMeter()
            meter.abonent.inGain = 3.25
            const s = meter.inRow.sliderItem
            fuzzy(s.gain, 3.3)
            compare(meter.inText.text, "3.3")
            // Past both the slider's and the field's quiet times: nothing is applied back.
            wait(2000)
            compare(meter.abonent.inCalls, [])
        }

        function test_invalid_abonent_gets_no_calls() {
            const meter = makeMeter({ valid: false })
            meter.inRow.sliderItem.slider.forceActiveFocus()
            keyClick(Qt.Key_Up)
            wait(1000)
            compare(meter.abonent.inCalls, [])
        }

        function test_applied_notice() {
            const meter = makeMeter()
            const notice = findChild(meter, "appliedNotice")
            verify(!notice.visible)
            compare(notice.height, 22)
            compare(notice.width, meter.width)
            meter.abonent.gainApplied()
            verify(notice.visible)
            wait(1000)
            meter.abonent.gainApplied()
            // Past the first signal's 1500 ms, within the second's.
            wait(750)
            verify(notice.visible)
            tryVerify(() => !notice.visible, 3000)
        }

        function test_limits_are_clamped_data() {
            return [
                { tag: "defaults", top: 12, bottom: -80, from: -80, to: 109.4 },
                { tag: "0 and -40", top: 0, bottom: -40, from: -40, to: 61.0 },
                { tag: "out of range", top: 30, bottom: -100, from: -80, to: 109.4 },
                { tag: "crossed", top: -50, bottom: 0, from: -20, to: -19.6 }
            ]
        }

        function test_limits_are_clamped(data) {
            const meter = makeMeter()
            meter.topLimit = data.top
            meter.bottomLimit = data.bottom
            for (const s of [meter.inRow.sliderItem.slider, meter.outRow.sliderItem.slider]) {
                fuzzy(s.from, data.from, "from")
                fuzzy(s.to, data.to, "to")
            }
            const bar = findChild(meter, "inBar")
            compare(bar.effectiveTopLimit, Math.max(-20, Math.min(12, data.top)))
            compare(bar.effectiveBottomLimit, Math.max(-80, Math.min(-20, data.bottom)))
        }

        function test_typed_text_applies_after_quiet_time() {
            const meter = makeMeter()
            const field = meter.outText
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            keyClick("4")
            fuzzy(meter.outRow.sliderItem.gain, 0, "not yet")
            tryVerify(() => Math.abs(meter.outRow.sliderItem.gain - 4) < 1e-9, 5000)
            compare(field.text, "4.0")
            tryVerify(() => meter.abonent.outCalls.length > 0, 3000)
            compare(meter.abonent.outCalls, [4])
            compare(meter.abonent.inCalls, [])
        }

        function test_dect_shows_zero_gains_and_still_sends_the_users_gain() {
            const meter = makeMeter({ deviceType: CrvCommonUi.Enums.DeviceType.DECT, inGain: 5, outGain: 5 })
            const s = meter.outRow.sliderItem
            fuzzy(s.gain, 0)
            s.slider.forceActiveFocus()
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            tryVerify(() => meter.abonent.outCalls.length > 0, 3000)
            compare(meter.abonent.outCalls, [0.2])
        }

        function test_buttons() {
            const meter = makeMeter()
            const reset = meter.resetButton
            compare(reset.ToolTip.text, "Reset")
            compare(reset.icon.height, 12)
            compare(reset.padding, 0)
            verify(reset.flat)
            verify(String(reset.icon.source).endsWith("button_icons/12x12Reset.png"))
            const pfl = meter.pflButton
            compare([pfl.icon.width, pfl.icon.height], [20, 20])
            verify(pfl.checkable)
            compare(String(pfl.palette.button), String(meter.systemPalette.button))
            mouseClick(pfl)
            verify(pfl.checked)
        }

        function test_slider_and_field_look() {
            const meter = makeMeter()
            const s = meter.inRow.sliderItem.slider
            compare([s.handle.width, s.handle.height], [15, 20])
            compare(s.background.width, 4)
            compare(s.background.y, 2 * s.topPadding + 10)
            compare(s.background.height, s.height - 20)
            fuzzy(s.background.children[0].height, s.background.height * s.visualPosition)
            verify(Qt.colorEqual(s.background.color, "green"))
            compare(String(s.background.children[0].color), String(meter.systemPalette.mid))
            const field = meter.inText
            compare(field.implicitWidth, 24)
            compare(String(field.background.border.color), String(field.palette.mid))
            field.forceActiveFocus()
            compare(String(field.background.border.color), String(field.palette.highlight))
        }

        function test_screenshot_data() {
            return [{ tag: "en_US", language: "en_US", notice: "Applied", reset: "Reset" },
                    { tag: "ru_RU", language: "ru_RU", notice: "Применено", reset: "Сбросить" }]
        }

        function test_screenshot(data) {
            TestKit.setLanguage(data.language)
            try {
                const meter = makeMeter({ audioIoMode: CrvCommonUi.Enums.AudioIoMode.StereoIo, inVu: -6, outVu: 4,
                                          inVuStereoSecond: -12, outVuStereoSecond: 8, inGain: 3, outGain: -6 })
                meter.abonent.gainApplied()
                const notice = findChild(meter, "appliedNotice")
                compare(notice.children[0].text, data.notice)
                compare(meter.resetButton.ToolTip.text, data.reset)
                waitForRendering(meter)
                saveScreenshot(meter, "gain_meter_stereo_io_" + data.language)
            } finally {
                TestKit.setLanguage("en_US")
            }
        }
    }
}
