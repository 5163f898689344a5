/*
 * Builds the About box from a template, its picture supplied by a hook.
 */
#include "host/window/about_dialog.h"

#include "host/window/bench_templates.h"
#include "host/window/program_icon.h"

namespace qz::bench {
namespace {

ui::BuildHooks Hooks() {
  ui::BuildHooks hooks;
  hooks.image = [](const std::string& name) {
    // Any image name but "128" gets a null pixmap, which holds no picture.
    return name == "128" ? ProgramPixmap(32) : QPixmap();
  };
  return hooks;
}

}  // namespace

CBenchAboutDlg::CBenchAboutDlg(QWidget* parent)
    : ui::TemplateDialog(BenchAboutTemplate(), parent, Hooks()) {
  setWindowIcon(ProgramIcon());
}

}  // namespace qz::bench
