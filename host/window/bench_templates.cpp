/*
 * Describes three dialogs as plain data: size, caption, style and a list of controls with their
 * rectangles. Each function fills a local static on its first call and returns a reference to that
 * same constant object from then on, so callers may keep the reference. The live dialog starts as
 * a copy of the main one and is then widened, rearranged and extended, so a change to the main
 * control list shows up in both. The About box stands on its own.
 */
#include "host/window/bench_templates.h"

#include <iterator>
#include <vector>

namespace qz::bench {

using ui::ControlKind;
using ui::kNoId;

const ui::DialogTemplate& BenchDialogTemplate() {
  static const ui::DialogTemplate t = [] {
    ui::DialogTemplate d;
    d.caption = "QZBENCH";
    d.width = 320;
    d.height = 346;
    d.style = ui::kMinimizeBox;
    const uint32_t richText = ui::kVScroll | ui::kAutoHScroll;
    // Rectangles are left, top, width, height. The group boxes run from 7 to 313, which leaves the
    // same margin of 7 on both sides of the 320 width.
    d.controls = {
        {kNoId, ControlKind::GroupBox, "Snap-In Module", {7, 26, 306, 30}},
        {kModuleList, ControlKind::DropDownList, "", {41, 36, 129, 39}, ui::kSorted},
        {kSetupButton, ControlKind::PushButton, "Setu&p", {225, 36, 48, 13}},
        {kNoId, ControlKind::GroupBox, "Encode", {7, 57, 306, 123}},
        {kNoId, ControlKind::Label, "Dest &File: ", {8, 68, 54, 11}, ui::kAlignRight},
        {kEncodeFileField, ControlKind::Edit, "", {63, 65, 230, 14}},
        {kEncodeBrowse, ControlKind::PushButton, "...", {293, 65, 19, 15}},
        {kEncodeText, ControlKind::RichText, "", {15, 87, 288, 66}, richText},
        {kEncodeProgress, ControlKind::ProgressBar, "", {19, 161, 226, 12}},
        {kEncodeButton, ControlKind::PushButton, "&Encode", {253, 158, 51, 16}},
        {kNoId, ControlKind::GroupBox, "Decode", {7, 188, 306, 130}},
        {kNoId, ControlKind::Label, "&Source File: ", {8, 199, 54, 11}, ui::kAlignRight},
        {kDecodeFileField, ControlKind::Edit, "", {63, 196, 230, 14}},
        {kDecodeBrowse, ControlKind::PushButton, "...", {293, 196, 19, 15}},
        {kDecodeText, ControlKind::RichText, "", {15, 215, 288, 74}, richText | ui::kReadOnly},
        {kDecodeProgress, ControlKind::ProgressBar, "", {16, 298, 226, 12}},
        {kDecodeButton, ControlKind::PushButton, "&Decode", {253, 295, 51, 16}},
        {ui::kIdCancel, ControlKind::PushButton, "&Close", {263, 323, 50, 16}},
        {kToolbarCaption, ControlKind::Label, "Toolbar", {7, 7, 306, 12}},
        // Where the window menu (with the About item) is reached on Linux.
        {kMenuButton, ControlKind::Custom, "", {7, 323, 20, 16}, 0, kMenuButtonClass},
    };
    return d;
  }();
  return t;
}

const ui::DialogTemplate& BenchLiveDialogTemplate() {
  static const ui::DialogTemplate t = [] {
    ui::DialogTemplate d = BenchDialogTemplate();
    d.width = 480;
    // Send and Listen follow the buttons they sit beside in the tab order,
    // the right-hand column comes last.
    std::vector<ui::ControlTemplate> controls;
    // Each control is taken by value, so its rectangle can be changed before it goes into the new
    // list; the id decides which ones change, and the rest pass through as they are.
    for (ui::ControlTemplate c : d.controls) {
      // Both progress bars now end at 190 (19 + 171 and 16 + 174), which leaves a gap of 6 before
      // the new buttons at 196; those end at 247, 6 short of Encode and Decode at 253.
      if (c.id == kEncodeProgress) c.rect = {19, 161, 171, 12};
      if (c.id == kDecodeProgress) c.rect = {16, 298, 174, 12};
      if (c.id == ui::kIdCancel) c.rect = {423, 323, 50, 16};
      controls.push_back(c);
      if (c.id == kEncodeButton) {
        controls.push_back({kSendButton, ControlKind::PushButton, "Se&nd", {196, 158, 51, 16}});
      }
      if (c.id == kDecodeButton) {
        controls.push_back({kListenButton, ControlKind::PushButton, "&Listen", {196, 295, 51, 16}});
      }
    }
    // The boxes end at 320 + 153 = 473, again 7 inside the new width of 480, and the moved Close
    // button ends there too.
    const ui::ControlTemplate column[] = {
        {kNoId, ControlKind::GroupBox, "Sound Devices", {320, 26, 153, 48}},
        {kNoId, ControlKind::Label, "&Input: ", {322, 38, 34, 11}, ui::kAlignRight},
        {kInputDeviceList, ControlKind::DropDownList, "", {358, 36, 110, 60}},
        {kNoId, ControlKind::Label, "O&utput: ", {322, 56, 34, 11}, ui::kAlignRight},
        {kOutputDeviceList, ControlKind::DropDownList, "", {358, 54, 110, 60}},
        {kNoId, ControlKind::GroupBox, "Tuning", {320, 78, 153, 240}},
        {kWaterfall, ControlKind::Custom, "", {326, 90, 141, 222}, 0, kWaterfallClass},
    };
    controls.insert(controls.end(), std::begin(column), std::end(column));
    d.controls = std::move(controls);
    return d;
  }();
  return t;
}

const ui::DialogTemplate& BenchAboutTemplate() {
  static const ui::DialogTemplate t = [] {
    ui::DialogTemplate d;
    d.caption = "About QZBENCH";
    d.width = 235;
    d.height = 55;
    // The picture's text is a lookup name, not a caption: the Windows About box compares it with
    // its own constant and supplies no bitmap for another name.
    d.controls = {
        {kNoId, ControlKind::Picture, "128", {11, 17, 20, 20}},
        {kNoId, ControlKind::Label, "QZBENCH Version 1.0", {40, 10, 119, 8}, ui::kNoPrefix},
        {kNoId, ControlKind::Label, "Copyright (C) 2026 Korvalin", {40, 25, 119, 8}, ui::kNoPrefix},
        {ui::kIdOk, ControlKind::PushButton, "OK", {178, 7, 50, 14}, ui::kDefault},
    };
    return d;
  }();
  return t;
}

}  // namespace qz::bench
