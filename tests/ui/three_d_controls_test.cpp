// The built-in 3D-controls library: found under either name unless made absent, its three
// exports, and Use3dControls switching the 3D look on and off.
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/posix/three_d_controls.h"
#include "ui/main_dialog.h"

TEST(ThreeDControls, LibraryAndExports) {
    // The environment belongs to the whole process and other tests set this variable, so each test
    // puts it in the state it needs.
    unsetenv("TARVEL_SFX_NO_3D_CONTROLS");
    win::HINSTANCE library = win::LoadLibrary("CTL3DV2.DLL");
    // LoadLibrary answers failure with a value below 32, not only with 0. The lookups below need a
    // real handle, hence the ASSERT.
    ASSERT_GE(library, 32);
    EXPECT_GE(win::LoadLibrary("ctl3d.dll"), 32);
    EXPECT_LT(win::LoadLibrary("USER.EXE"), 32);
    for (const char* name : {"Ctl3dRegister", "Ctl3dAutoSubclass", "Ctl3dUnregister"})
        EXPECT_NE(win::GetProcAddress(library, name), nullptr) << name;
    EXPECT_EQ(win::GetProcAddress(library, "Ctl3dColorChange"), nullptr);
    // A name is found only through the library's own handle, not through the program's.
    EXPECT_EQ(win::GetProcAddress(win::kProgramInstance, "Ctl3dRegister"), nullptr);

    // The variable is read at each load: the same names that loaded above are refused from here
    // on.
    setenv("TARVEL_SFX_NO_3D_CONTROLS", "1", 1);
    EXPECT_LT(win::LoadLibrary("CTL3DV2.DLL"), 32);
    EXPECT_LT(win::LoadLibrary("CTL3D.DLL"), 32);
}

TEST(ThreeDControls, OnForTheDialogOffAfterIt) {
    unsetenv("TARVEL_SFX_NO_3D_CONTROLS");
    // The look is state of the process, so this also checks that nothing run earlier left it on.
    EXPECT_FALSE(win::posix::ThreeDLookRegistered());
    sfx::Use3dControls(1, win::kProgramInstance);
    EXPECT_TRUE(win::posix::ThreeDLookRegistered());
    sfx::Use3dControls(0, win::kProgramInstance);
    EXPECT_FALSE(win::posix::ThreeDLookRegistered());
}

TEST(ThreeDControls, AbsentLibraryLeavesThePlainLook) {
    setenv("TARVEL_SFX_NO_3D_CONTROLS", "1", 1);
    // The load fails inside this call, which must then return without registering anything.
    sfx::Use3dControls(1, win::kProgramInstance);
    EXPECT_FALSE(win::posix::ThreeDLookRegistered());
    sfx::Use3dControls(0, win::kProgramInstance); // nothing was registered: nothing to undo
    EXPECT_FALSE(win::posix::ThreeDLookRegistered());
}

TEST(ThreeDControls, OffWithoutOnDoesNothing) {
    unsetenv("TARVEL_SFX_NO_3D_CONTROLS");
    // Off comes first here, with the library present, so there is no earlier registration to take
    // back.
    sfx::Use3dControls(0, win::kProgramInstance);
    EXPECT_FALSE(win::posix::ThreeDLookRegistered());
}
