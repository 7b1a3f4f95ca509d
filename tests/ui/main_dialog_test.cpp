// The main dialog in process, for what a transcript does not show: where the dialog stands, the
// folder field's limit, commands it does not know, and the look that the 3D controls give it.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/user.h"
#include "startup/message_table.h"
#include "support/test_screen.h"
#include "ui/abort_poll.h"
#include "ui/main_dialog.h"

namespace tarvel_test {
namespace {

// Runs MainDialogProc on the program's own template until the screen's actions run out.
void RunProgramDialog() {
    // The template is itself an entry of the message table, so the table is loaded before the
    // lookup below.
    LoadMessages();
    // The block is moveable, so the bytes go in through the address GlobalLock gives.
    // GMEM_ZEROINIT leaves zeros in whatever part of the block lies behind the copied template.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sfx::kDialogTemplateBlock);
    memcpy(GlobalLock(block), sfx::LookupMessage(sfx::kMsgDialogTemplate),
           sfx::kDialogTemplateSize);
    // The dialog is modal: this returns only after it has ended. The actions a test queued
    // beforehand run inside this call, and the block can be freed only after it.
    DialogBoxIndirect(kProgramInstance, block, 0, sfx::MainDialogProc);
    GlobalFree(block);
}

// What a person sees of the controls: their texts, visibility, enabled state and check marks.
std::string ControlStates(HWND dialog) {
    std::string states;
    for (HWND control = GetWindow(dialog, GW_CHILD); control != 0;
         control = GetWindow(control, GW_HWNDNEXT)) {
        // A visible, enabled, checked box with id 102 and text X gives "102=X/111 ", so two
        // snapshots differ as soon as one of these values does.
        states += std::to_string(GetDlgCtrlID(control)) + "=" + TextOf(control) + "/" +
                  std::to_string(IsWindowVisible(control)) +
                  std::to_string(IsWindowEnabled(control)) +
                  std::to_string(SendMessage(control, BM_GETCHECK, 0, 0)) + " ";
    }
    return states;
}

} // namespace

TEST(MainDialog, StandsCentredOnTheScreen) {
    TestScreen screen;
    // Queued here, run inside RunProgramDialog, where sfx::dialogWindow names a live window.
    screen.Then([&] {
        RECT rect;
        GetWindowRect(sfx::dialogWindow, &rect);
        int width = rect.right - rect.left, height = rect.bottom - rect.top;
        // The division drops the half: a dialog 351 wide on a screen 640 wide has its left edge at
        // 289 / 2 = 144.
        EXPECT_EQ(rect.left, (screen.metrics.screenWidth - width) / 2);
        EXPECT_EQ(rect.top, (screen.metrics.screenHeight - height) / 2);
    });
    RunProgramDialog();
    EXPECT_EQ(screen.dialogs.size(), 1u);
}

TEST(MainDialog, FolderFieldTakes260Characters) {
    TestScreen screen;
    std::string typed(300, 'd');
    screen.Then([&] {
        HWND field = GetDlgItem(sfx::dialogWindow, sfx::kIdFolder);
        // Emptied first, so that the 260 counts typed characters alone.
        SetWindowText(field, "");
        screen.Click(field);
        screen.Type(typed.c_str());
    });
    screen.Then([&] {
        // Larger than the 300 characters typed, so a cut at 260 comes from the field and not from
        // this buffer.
        char text[400];
        EXPECT_EQ(GetDlgItemText(sfx::dialogWindow, sfx::kIdFolder, text, sizeof text), 260);
        EXPECT_EQ(std::string(text), typed.substr(0, 260));
    });
    RunProgramDialog();
}

TEST(MainDialog, UnknownCommandChangesNothing) {
    TestScreen screen;
    screen.Then([&] {
        HWND dialog = sfx::dialogWindow;
        std::string before = ControlStates(dialog);
        // Handed straight to the procedure. 101, 105, 106, 109 and 111 are controls of the dialog
        // that have no command; 0, 3 and 999 belong to no control.
        for (WPARAM id : {0, 3, 101, 105, 106, 109, 111, 999})
            EXPECT_EQ(sfx::MainDialogProc(dialog, WM_COMMAND, id, 0), 0) << id;
        // The wParam of 1 is the Unzip button's id, which would matter if one of these messages
        // were taken for a command.
        for (UINT message : {WM_NULL, WM_CLOSE, WM_USER})
            EXPECT_EQ(sfx::MainDialogProc(dialog, message, 1, 0), 0);
        EXPECT_EQ(ControlStates(dialog), before);
        EXPECT_TRUE(IsWindow(dialog)) << "the dialog did not end";
        EXPECT_TRUE(screen.boxes.empty());
    });
    RunProgramDialog();
}

TEST(MainDialog, The3dControlsBevelTheDialogAndItsAbsenceLeavesItPlain) {
    struct Case {
        const char* absent;
        bool beveled;
    } cases[] = {{"", true}, {"1", false}};
    for (const Case& c : cases) {
        // Set before Use3dControls(1), which is where the library is looked for.
        setenv("TARVEL_SFX_NO_3D_CONTROLS", c.absent, 1);
        TestScreen screen;
        sfx::Use3dControls(1, kProgramInstance);
        RunProgramDialog();
        // Switched off in each round, so the next case starts without the 3D look.
        sfx::Use3dControls(0, kProgramInstance);
        EXPECT_EQ(screen.bevels > 0, c.beveled) << "absent=" << c.absent;
        // Something was drawn in both cases, so a bevel count of 0 means a plain look and not an
        // empty screen.
        EXPECT_GT(screen.outlines + screen.bevels, 0);
        EXPECT_TRUE(screen.boxes.empty() && screen.boxTexts.empty()) << "nothing is reported";
    }
}

} // namespace tarvel_test
