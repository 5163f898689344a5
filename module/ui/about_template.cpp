/*
 * Builds the About box's template once, a list of controls with ids, captions and rectangles, and
 * hands that one copy to its callers by reference.
 */
#include "module/ui/about_template.h"

using qz::ui::ControlKind;
using qz::ui::DialogTemplate;

namespace {

DialogTemplate BuildAboutTemplate() {
  using K = ControlKind;
  using namespace qz::ui;
  DialogTemplate t;
  t.caption = "About RTTY";
  t.width = 202;
  t.height = 86;
  t.controls = {
      {kNoId, K::Label, "RTTY Version 1.0", {7, 10, 119, 8}, kNoPrefix},
      {kNoId,
       K::Label,
       "Copyright (C) Korvalin. All rights reserved.",
       {9, 30, 186, 8},
       kAlignCentre | kNoPrefix},
      {kIdOk, K::PushButton, "OK", {145, 7, 50, 16}, kDefault},
      {kAboutLinkId, K::Custom, kAboutLinkText, {0, 74, 201, 10}, 0, kHyperlinkClassName},
      {kNoId, K::Picture, kLogoImage, {21, 47, 160, 23}},
  };
  return t;
}

}  // namespace

const DialogTemplate& AboutTemplate() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const DialogTemplate t = BuildAboutTemplate();
  return t;
}
