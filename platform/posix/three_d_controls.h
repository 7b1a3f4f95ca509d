// The built-in 3D-controls library as the window system sees it.
#pragma once

namespace win::posix {

// True from Ctl3dRegister to Ctl3dUnregister: controls are drawn with the beveled 3D look.
bool ThreeDLookRegistered();

} // namespace win::posix
