/*
 * Drives the setup dialog through its real controls: tests open it with chosen settings, click or
 * send keys, and compare the control states, the dialog's values or the module's state with what
 * is expected. The dialog is shown without a modal loop, so a test acts as the user directly. The
 * later tests go beyond the dialog: one calls Commit with a writer that records, and the last two
 * call RunSetup with a callback that plays the user, checking the module's settings and then the
 * store.
 */
#include "module/ui/setup_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "module/coding/baudot.h"
#include "module/config/read_config.h"
#include "module/interface/module_state.h"
#include "module/interface/window_services.h"
#include "module/ui/about_dialog.h"
#include "module/ui/setup_runner.h"
#include "testing/loaded_module.h"

namespace {

using qz::ui::kIdCancel;
using qz::ui::kIdOk;

// Speeds are in tenths of a baud: 375 is 37.5 baud and 3000 is 300. Country and gain are not set
// here and keep the initial values of RttySettings; the tests below expect that country to be 0,
// the radio 5021.
RttySettings Defaults() {
  RttySettings s;
  s.baud = 455;
  s.polarity = true;
  s.twiddle2 = true;
  s.squelch = true;
  s.bits = 5;
  return s;
}

class SetupDialog : public ::testing::Test {
 protected:
  // OK writes to the store: keep it away from the user's own settings.
  qztest::ScopedRegistryDir registry_;

  // The module's state is one shared object that outlasts a test, so a speed committed or a shift
  // flipped by one test would otherwise be the starting point of the next.
  void SetUp() override {
    TheModule().Settings() = Defaults();
    TheModule().RxShift() = Shift::Letters;
  }

  // A dialog shown with `settings`, as InvokeQZSetup shows it.
  static std::unique_ptr<CSetup> Open(const RttySettings& settings) {
    // The callback comes from the module's own window services, so Flip Sign in these tests
    // changes the real receive shift.
    auto dialog = std::make_unique<CSetup>(nullptr, ModuleWindowServices().toggleRxShift);
    dialog->SetValues(settings);
    // Showing fills the controls from the values, so SetValues has to come first. Unlike exec(),
    // show() returns at once and leaves the test free to click.
    dialog->show();
    return dialog;
  }

  // Returns the checked id among the first n, or 0 if none is checked, which is how the table
  // below says that no radio is lit. A second checked radio fails the test, but the scan goes on
  // and the last one found is returned.
  static int CheckedOf(const CSetup& d, const int* ids, size_t n) {
    int found = 0;
    for (size_t i = 0; i < n; ++i) {
      if (d.IsChecked(ids[i])) {
        EXPECT_EQ(found, 0) << "two radios checked in one set";
        found = ids[i];
      }
    }
    return found;
  }

  // The flags follow the order of the ids, so position i belongs to the country stored as i.
  static std::vector<bool> CountriesEnabled(const CSetup& d) {
    std::vector<bool> enabled;
    for (int i = 0; i < setup_ids::kCountryCount; ++i) {
      enabled.push_back(d.Control(setup_ids::kCountryFirst + i)->isEnabled());
    }
    return enabled;
  }
};

// Position 8 is Weather, which stays disabled even with 5 bits, while position 9 after it is
// enabled. The comparison covers the length too, so this list must have as many entries as there
// are countries.
const std::vector<bool> kAllButWeather{true, true, true, true, true, true, true, true, false, true};
const std::vector<bool> kNone(10, false);

// Each row gives the radio expected in the speed, framing and country sets, the countries enabled
// and whether OK is available. A value without a radio lights none. For the speed or the framing
// that disables OK, but the out-of-range country 12 does not.
TEST_F(SetupDialog, ShowsTheStoredSettings) {
  struct Case {
    const char* what;
    RttySettings settings;
    int baudId, bitsId, countryId;
    std::vector<bool> countries;
    bool okEnabled;
  };
  // Changes a fresh copy of the defaults, so one row cannot affect another.
  auto with = [](auto change) {
    RttySettings s = Defaults();
    change(s);
    return s;
  };
  // Country ids count up from 5021, so country 8 is 5021 + 8 = 5029. That radio is expected to be
  // checked although it is disabled: a stored Weather is shown but cannot be picked.
  const Case cases[] = {
      {"defaults", Defaults(), 5016, 5006, 5021, kAllButWeather, true},
      {"300 baud", with([](RttySettings& s) { s.baud = 3000; }), 5003, 5006, 5021, kAllButWeather,
       true},
      {"unknown baud 454", with([](RttySettings& s) { s.baud = 454; }), 0, 5006, 5021,
       kAllButWeather, false},
      {"weather", with([](RttySettings& s) { s.country = 8; }), 5016, 5006, 5029, kAllButWeather,
       true},
      {"fraction", with([](RttySettings& s) { s.country = 9; }), 5016, 5006, 5030, kAllButWeather,
       true},
      {"country out of range", with([](RttySettings& s) { s.country = 12; }), 5016, 5006, 0,
       kAllButWeather, true},
      {"7 bits", with([](RttySettings& s) { s.bits = 7; }), 5016, 5007, 5021, kNone, true},
      {"16 bits", with([](RttySettings& s) { s.bits = 16; }), 5016, 5009, 5021, kNone, true},
      {"unknown bits 6", with([](RttySettings& s) { s.bits = 6; }), 5016, 0, 5021, kNone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = Open(c.settings);
    // CheckedOf trusts the count it is given, so 8 and 4 must not exceed the sizes of the id
    // arrays.
    EXPECT_EQ(CheckedOf(*d, setup_ids::kBaud.data(), 8), c.baudId);
    EXPECT_EQ(CheckedOf(*d, setup_ids::kBits.data(), 4), c.bitsId);
    int countryIds[10];
    for (int i = 0; i < 10; ++i) countryIds[i] = setup_ids::kCountryFirst + i;
    EXPECT_EQ(CheckedOf(*d, countryIds, 10), c.countryId);
    EXPECT_EQ(CountriesEnabled(*d), c.countries);
    EXPECT_EQ(d->Control(kIdOk)->isEnabled(), c.okEnabled);
    // No row changes these three settings, so the boxes show the defaults throughout.
    EXPECT_FALSE(d->IsChecked(setup_ids::kWeakDecoder));
    EXPECT_FALSE(d->IsChecked(setup_ids::kUnshiftOnSpace));
    EXPECT_TRUE(d->IsChecked(setup_ids::kSquelch));
  }
}

// The flags are the opposite of the defaults, so a dialog that ignored its values and showed the
// defaults would fail.
TEST_F(SetupDialog, ShowsFlagsAndGain) {
  RttySettings s = Defaults();
  s.polarity = false;
  s.reverse = true;
  s.twiddle = true;
  s.twiddle2 = false;
  s.gain = 24;
  s.decoder = RxDecoder::kWeak;
  s.unshiftOnSpace = true;
  s.squelch = false;
  auto d = Open(s);
  EXPECT_FALSE(d->IsChecked(setup_ids::kInvertPolarity));
  EXPECT_TRUE(d->IsChecked(setup_ids::kReverseData));
  EXPECT_TRUE(d->IsChecked(setup_ids::kDiddleMark));
  EXPECT_FALSE(d->IsChecked(setup_ids::kDiddleLtrs));
  EXPECT_TRUE(d->IsChecked(setup_ids::kWeakDecoder));
  EXPECT_TRUE(d->IsChecked(setup_ids::kUnshiftOnSpace));
  EXPECT_FALSE(d->IsChecked(setup_ids::kSquelch));
  QSlider* slider = d->Slider(setup_ids::kGain);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->orientation(), Qt::Vertical);
  EXPECT_EQ(slider->minimum(), -12);
  EXPECT_EQ(slider->maximum(), 36);
  EXPECT_EQ(slider->value(), 24);
  // Arrow keys move in steps of 6 dB, Down towards the bottom's 36 dB.
  QTest::keyClick(slider, Qt::Key_Down);
  EXPECT_EQ(slider->value(), 30);
  // Qt's vertical slider normally raises its value on Up. Here the larger gains are at the bottom,
  // so Down took 24 to 30 and two Ups go through 24 to 18.
  QTest::keyClick(slider, Qt::Key_Up);
  QTest::keyClick(slider, Qt::Key_Up);
  EXPECT_EQ(slider->value(), 18);
}

// Checks the layout twice: the template's rectangles in dialog units for bounds and overlaps, then
// the built check boxes in pixels for clipped captions.
TEST_F(SetupDialog, DecoderOptionsHaveTheirOwnRoom) {
  using qz::ui::DialogRect;
  const qz::ui::DialogTemplate& t = SetupTemplate();
  // The comparisons are strict, so controls that merely touch do not overlap: one with y 10 and
  // height 8 ends at 18, and another may start at 18.
  auto overlap = [](const DialogRect& a, const DialogRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  };
  auto d = Open(Defaults());
  for (int id : {setup_ids::kWeakDecoder, setup_ids::kUnshiftOnSpace, setup_ids::kSquelch}) {
    SCOPED_TRACE(id);
    const auto it = std::find_if(t.controls.begin(), t.controls.end(),
                                 [id](const auto& c) { return c.id == id; });
    // The iterator is dereferenced below, which the end iterator does not allow, so a missing id
    // has to end the test here.
    ASSERT_NE(it, t.controls.end());
    EXPECT_EQ(it->kind, qz::ui::ControlKind::CheckBox);
    const DialogRect& r = it->rect;
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= t.width && r.y + r.h <= t.height);
    for (const auto& other : t.controls) {
      // A control overlaps itself, so it is skipped, by address. All others count, which means
      // that even a frame drawn around one of these boxes would fail the test.
      if (&other == &*it) continue;
      EXPECT_FALSE(overlap(r, other.rect)) << other.text;
    }
    // The whole caption is shown.
    QAbstractButton* box = d->Button(id);
    ASSERT_NE(box, nullptr);
    EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
  }
}

// Clicks through the states of the pair: Mark alone, LTRS alone, then neither, which a pair of
// radio buttons would not allow.
TEST_F(SetupDialog, DiddleBoxesClearEachOther) {
  auto d = Open(Defaults());  // LTRS checked
  d->Button(setup_ids::kDiddleMark)->click();
  EXPECT_TRUE(d->IsChecked(setup_ids::kDiddleMark));
  EXPECT_FALSE(d->IsChecked(setup_ids::kDiddleLtrs));
  d->Button(setup_ids::kDiddleLtrs)->click();
  EXPECT_FALSE(d->IsChecked(setup_ids::kDiddleMark));
  EXPECT_TRUE(d->IsChecked(setup_ids::kDiddleLtrs));
  // Unchecking one still clears the other; both may end up clear.
  d->Button(setup_ids::kDiddleLtrs)->click();
  EXPECT_FALSE(d->IsChecked(setup_ids::kDiddleMark));
  EXPECT_FALSE(d->IsChecked(setup_ids::kDiddleLtrs));
  // The other check boxes just toggle.
  d->Button(setup_ids::kReverseData)->click();
  EXPECT_TRUE(d->IsChecked(setup_ids::kReverseData));
  EXPECT_FALSE(d->IsChecked(setup_ids::kDiddleLtrs));
}

// 5006 is the 5-bit framing, and 5007, 5008 and 5009 are 7, 8 and 16 bits. Going back to 5006 in
// each round checks both directions of the switch.
TEST_F(SetupDialog, DataBitsEnableTheCountriesForBaudotOnly) {
  RttySettings s = Defaults();
  s.country = 3;
  auto d = Open(s);
  for (int id : {5007, 5008, 5009}) {
    d->Button(id)->click();
    EXPECT_EQ(CountriesEnabled(*d), kNone) << id;
    d->Button(5006)->click();
    EXPECT_EQ(CountriesEnabled(*d), kAllButWeather) << id;
  }
  // The country choice is kept throughout.
  EXPECT_TRUE(d->IsChecked(setup_ids::kCountryFirst + 3));
}

// The shift is read from the module while the dialog is still open and OK has not been pressed.
// The second click brings it back to Letters.
TEST_F(SetupDialog, FlipSignActsAtOnce) {
  auto d = Open(Defaults());
  d->Button(setup_ids::kFlipSign)->click();
  EXPECT_EQ(TheModule().RxShift(), Shift::Figures);
  d->Button(setup_ids::kFlipSign)->click();
  EXPECT_EQ(TheModule().RxShift(), Shift::Letters);
  EXPECT_TRUE(d->isVisible());
}

TEST_F(SetupDialog, AboutOpensModallyOverTheDialog) {
  auto d = Open(Defaults());
  std::string seen;
  QWidget* seenParent = nullptr;
  // The timer must be set before the click, because the click does not return while the About box
  // runs its own event loop, and the timer fires inside that loop. Escape then closes the box and
  // lets the click return. If no modal window is up, the lambda leaves `seen` empty and the checks
  // below fail.
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    seen = modal->metaObject()->className();
    seenParent = modal->parentWidget();
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  d->Button(setup_ids::kAbout)->click();
  EXPECT_EQ(seen, "CRttyAboutDlg");
  EXPECT_EQ(seenParent, d.get());
  EXPECT_TRUE(d->isVisible());
}

// Moves each setting away from its default, so a control that OK did not read would show up as an
// unchanged value.
TEST_F(SetupDialog, OkReadsEveryControl) {
  auto d = Open(Defaults());
  d->Button(5000)->click();  // 37.5 baud
  // The country has to be chosen while 5 bits is still selected. The next click disables the
  // country radios, and click() does nothing on a disabled button.
  d->Button(setup_ids::kCountryFirst + 5)->click();
  d->Button(5008)->click();  // 8 bits, which keeps the country
  d->Button(setup_ids::kInvertPolarity)->click();
  d->Button(setup_ids::kReverseData)->click();
  // This also clears LTRS, which is why twiddle2 is expected to be false below.
  d->Button(setup_ids::kDiddleMark)->click();
  QTest::keyClick(d->Slider(setup_ids::kGain), Qt::Key_End);  // dragged to the bottom
  d->Button(setup_ids::kWeakDecoder)->click();
  d->Button(setup_ids::kUnshiftOnSpace)->click();
  d->Button(setup_ids::kSquelch)->click();  // off
  d->Button(kIdOk)->click();
  EXPECT_EQ(d->result(), kIdOk);
  EXPECT_FALSE(d->isVisible());
  // OK only hides the dialog. The test still owns it, so the values can be read afterwards.
  const RttySettings v = d->Values();
  EXPECT_EQ(v.baud, 375);
  EXPECT_EQ(v.bits, 8);
  EXPECT_EQ(v.country, 5);
  EXPECT_FALSE(v.polarity);
  EXPECT_TRUE(v.reverse);
  EXPECT_TRUE(v.twiddle);
  EXPECT_FALSE(v.twiddle2);
  EXPECT_EQ(v.gain, 36);
  EXPECT_EQ(v.decoder, RxDecoder::kWeak);
  EXPECT_TRUE(v.unshiftOnSpace);
  EXPECT_FALSE(v.squelch);
}

// The Weather radio is checked but disabled, and OK must still read it as 8 instead of skipping it
// as unavailable.
TEST_F(SetupDialog, StoredWeatherComesBackUnchanged) {
  RttySettings s = Defaults();
  s.country = 8;
  auto d = Open(s);
  d->Button(kIdOk)->click();
  EXPECT_EQ(d->result(), kIdOk);
  EXPECT_EQ(d->Values().country, 8);
}

// Speed 454 and 6 bits match no radio, so both sets start empty and OK needs a choice in each.
TEST_F(SetupDialog, OkWaitsForASpeedAndAFraming) {
  RttySettings s = Defaults();
  s.baud = 454;
  s.bits = 6;
  auto d = Open(s);
  EXPECT_FALSE(d->Control(kIdOk)->isEnabled());
  // Neither Enter nor a stray OK command ends the dialog with 0 values.
  QTest::keyClick(d.get(), Qt::Key_Return);
  // This command does not come from the button, so the button being disabled does not stop it; the
  // handling of OK has to refuse it as well.
  d->Command(kIdOk);
  EXPECT_TRUE(d->isVisible());
  d->Button(5011)->click();  // 50 baud
  // A speed alone is not enough, since the framing is still missing.
  EXPECT_FALSE(d->Control(kIdOk)->isEnabled());
  d->Command(kIdOk);
  EXPECT_TRUE(d->isVisible());
  d->Button(5009)->click();  // 16 bits
  EXPECT_TRUE(d->Control(kIdOk)->isEnabled());
  d->Button(kIdOk)->click();
  EXPECT_EQ(d->result(), kIdOk);
  EXPECT_EQ(d->Values().baud, 500);
  EXPECT_EQ(d->Values().bits, 16);
}

TEST_F(SetupDialog, CommitStoresTheValuesInOrder) {
  // Starts from a bare RttySettings, not from Defaults(). Squelch is not set below, so the 0
  // expected for it is the struct's initial value.
  RttySettings v;
  v.baud = 1500;
  v.polarity = false;
  v.reverse = true;
  v.twiddle = true;
  v.twiddle2 = false;
  v.bits = 7;
  v.gain = -12;
  v.country = 4;
  v.decoder = RxDecoder::kWeak;
  v.unshiftOnSpace = true;
  std::vector<std::pair<std::string, int32_t>> written;
  TheModule().Commit(v, [&](const char* name, int32_t value) {
    written.emplace_back(name, value);
    return false;  // a refused write changes nothing of what is applied
  });
  // The whole list is compared, so a missing, extra, renamed or reordered write fails. Flags are
  // written as 0 or 1, and the weak decoder as 1.
  EXPECT_EQ(written, (std::vector<std::pair<std::string, int32_t>>{{"Baud", 1500},
                                                                   {"Polarity", 0},
                                                                   {"Reverse", 1},
                                                                   {"Twiddle", 1},
                                                                   {"Twiddle2", 0},
                                                                   {"Bits", 7},
                                                                   {"Gain", -12},
                                                                   {"Country", 4},
                                                                   {"Decoder", 1},
                                                                   {"UnshiftOnSpace", 1},
                                                                   {"Squelch", 0}}));
  const RttySettings& now = TheModule().Settings();
  EXPECT_EQ(now.baud, 1500);
  EXPECT_TRUE(now.reverse);
  EXPECT_TRUE(now.twiddle);
  EXPECT_EQ(now.bits, 7);
  EXPECT_EQ(now.gain, -12);
  EXPECT_EQ(now.country, 4);
  EXPECT_TRUE(now.unshiftOnSpace);
}

// The callback takes the place of the modal run: it gets the prepared dialog, acts as the user and
// returns the dialog's result. RunSetup answers 1 for OK and 2 for Cancel, and the module's
// settings may change only in the first case.
TEST_F(SetupDialog, RunSetupCommitsOnlyOnOk) {
  RttySettings stored = Defaults();
  // A country other than the default 0 shows that the dialog was really filled from the module's
  // settings.
  stored.country = 2;
  TheModule().Settings() = stored;
  // Cancel after a flip: the settings stay, the flip remains.
  int result = RunSetup(nullptr, ModuleWindowServices(), [](CSetup& d) {
    d.show();
    EXPECT_EQ(d.Values().country, 2);  // the dialog starts from the module's settings
    d.Button(5002)->click();
    d.Button(setup_ids::kFlipSign)->click();
    d.Button(kIdCancel)->click();
    return d.result();
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(TheModule().Settings().baud, 455);
  // The flip went straight to the module when the button was clicked, so Cancel has nothing to
  // undo it with.
  EXPECT_EQ(TheModule().RxShift(), Shift::Figures);
  // Closing the window is a cancel too.
  result = RunSetup(nullptr, ModuleWindowServices(), [](CSetup& d) {
    d.show();
    d.Button(5002)->click();
    d.close();
    return d.result();
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(TheModule().Settings().baud, 455);

  result = RunSetup(nullptr, ModuleWindowServices(), [](CSetup& d) {
    d.show();
    d.Button(5002)->click();
    d.Button(kIdOk)->click();
    return d.result();
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(TheModule().Settings().baud, 1500);
  // The country was not touched in the dialog, so committing the new speed must carry the stored 2
  // through.
  EXPECT_EQ(TheModule().Settings().country, 2);
}

TEST_F(SetupDialog, OkWritesTheValuesToTheMachineWideStore) {
  const int result = RunSetup(nullptr, ModuleWindowServices(), [](CSetup& d) {
    d.show();
    d.Button(5001)->click();                          // 74.2 baud
    d.Button(setup_ids::kInvertPolarity)->click();    // off
    d.Button(setup_ids::kReverseData)->click();       // on
    d.Button(setup_ids::kDiddleMark)->click();        // on, clearing LTRS
    d.Button(setup_ids::kCountryFirst + 6)->click();  // Russian
    d.Slider(setup_ids::kGain)->setValue(-6);
    d.Button(setup_ids::kWeakDecoder)->click();  // on; unshift stays off
    d.Button(kIdOk)->click();
    return d.result();
  });
  ASSERT_EQ(result, 1);
  // Reads the values back through a separate store object, so the check covers what was written
  // and not what the module holds in memory.
  CReadConfig store;
  store.Create(kSettingsPath, 1);
  // The values are in their stored form: 74.2 baud is 742 and flags are 0 or 1. Bits,
  // UnshiftOnSpace and Squelch were not clicked and must be written with their defaults all the
  // same.
  struct Value {
    const char* name;
    int32_t expected;
  } values[] = {{"Baud", 742},   {"Polarity", 0},       {"Reverse", 1}, {"Twiddle", 1},
                {"Twiddle2", 0}, {"Bits", 5},           {"Gain", -6},   {"Country", 6},
                {"Decoder", 1},  {"UnshiftOnSpace", 0}, {"Squelch", 1}};
  for (const Value& v : values) {
    // A fallback that no stored value equals shows a missing value.
    EXPECT_EQ(static_cast<int32_t>(store.GetProfileIntA(kSettingsSection, v.name, 12345)),
              v.expected)
        << v.name;
  }
}

}  // namespace
