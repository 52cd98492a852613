// The Win32 window-system, GDI and WGL subset the shell is written against,
// implemented by this folder over SDL2 (win32_sdl.cpp). Names and numeric
// values are Win32's, so the shell reads as it would on Windows.
//
// Contract, per call (what the shell relies on, and what it maps to here).
// Calls that need the display start SDL's video (X11 only: pixel formats are
// GLX's) on first use; without an X display they fail at once.
//   GetModuleHandleA(NULL)        the program's instance (never NULL).
//   LoadIconA / LoadCursorA       the system icon / arrow cursor (opaque, non-NULL;
//                                 SDL's own icon and arrow are what show).
//   RegisterClassA                keeps a class table (name, style, procedure,
//                                 instance); non-zero on success, 0 for a name
//                                 already registered.
//   UnregisterClassA              non-zero on success; 0 for an unknown name or while
//                                 a window of the class exists.
//   AdjustWindowRectEx            grows a client rectangle by the frame of the style:
//                                 8 on each side for WS_THICKFRAME, 1 for a plain
//                                 border, 23 more on top for WS_CAPTION; none for WS_POPUP.
//   CreateWindowExA               a hidden SDL_WINDOW_OPENGL window whose client area
//                                 is the rectangle the caller adjusted, or NULL;
//                                 sends WM_SIZE with the client size to the window
//                                 procedure before it returns. A WS_POPUP window after
//                                 a successful ChangeDisplaySettingsA is SDL-fullscreen
//                                 in that mode, covering the screen.
//   ShowWindow / SetForegroundWindow / SetFocus   SDL_ShowWindow, SDL_RaiseWindow,
//                                 SDL_SetWindowInputFocus: shown, in front, has the
//                                 keyboard. GetFocus: the window that has it.
//   DestroyWindow                 sends WM_DESTROY, drops the window's queued messages;
//                                 non-zero on success, 0 for a window that is not there.
//   GetDC / ReleaseDC             the window's own device context (CS_OWNDC), valid
//                                 until the window goes; ReleaseDC 1 for the window's
//                                 own context, 0 otherwise.
//   ChoosePixelFormat             the number (>= 1) of the closest of the display's
//                                 GLX frame-buffer configurations that is RGBA,
//                                 double-buffered, for windows, with at least the
//                                 requested colour bits (GLX's buffer size: 16 for
//                                 5-6-5, 24 for 8-8-8), depth, stencil and alpha bits;
//                                 0 when none is.
//   SetPixelFormat                sets the format once per device context (a second
//                                 call fails) and re-creates the still hidden SDL
//                                 window with SDL_GL attributes of that format's
//                                 sizes, since SDL picks the GL visual at creation.
//   wglCreateContext / wglMakeCurrent / wglDeleteContext
//                                 SDL_GL_CreateContext (sharing with none; what was
//                                 current stays current), SDL_GL_MakeCurrent, and
//                                 SDL_GL_DeleteContext; wglMakeCurrent(NULL, NULL)
//                                 releases; deleting a context deletes its textures.
//   SwapBuffers                   SDL_GL_SwapWindow: the back buffer shown.
//   ChangeDisplaySettingsA        DISP_CHANGE_SUCCESSFUL when SDL lists a mode of
//                                 exactly that size with at least that depth (an X
//                                 server cannot change depth, so a deeper mode serves);
//                                 the next WS_POPUP window runs in it until
//                                 ChangeDisplaySettingsA(NULL, 0) restores the desktop.
//                                 Otherwise DISP_CHANGE_BADMODE.
//   ShowCursor                    Win32's display counter (starting at 0); the cursor
//                                 is hidden (SDL_ShowCursor(SDL_DISABLE)) while below 0.
//   MessageBoxA                   SDL_ShowMessageBox with no parent; returns IDOK,
//                                 IDYES or IDNO. When no box can be shown the caption
//                                 and text go to standard error as "caption: text"
//                                 and the answer is IDOK (MB_OK) or IDNO (MB_YESNO).
//                                 (Implemented in message_box.cpp, a link-time seam.)
//   PeekMessageA                  never blocks: moves SDL's pending events into a FIFO
//                                 queue, then gives the oldest message (removed with
//                                 PM_REMOVE), else a posted WM_QUIT, else 0. The window
//                                 and filter arguments are not used.
//                                 SDL events become: key down/up -> WM_KEYDOWN/UP with
//                                 virtual-key codes (auto-repeats are repeated
//                                 WM_KEYDOWNs with lParam bit 30 set); with Alt held,
//                                 Alt itself and F10 -> WM_SYSKEYDOWN/UP; the close
//                                 button (WM_DELETE_WINDOW) and SIGINT/SIGTERM ->
//                                 WM_SYSCOMMAND SC_CLOSE; minimise -> WM_ACTIVATE with
//                                 a non-zero high word; restore and focus changes ->
//                                 WM_ACTIVATE (high word non-zero only while
//                                 minimised); size changes -> WM_SIZE.
//   TranslateMessage              posts WM_CHAR (WM_SYSCHAR) for key-downs of letters,
//                                 digits, Space, Return, Escape, Backspace and Tab;
//                                 other keys make no character.
//   DispatchMessageA              calls the window's procedure.
//   DefWindowProcA                SC_CLOSE sends WM_CLOSE to the procedure; WM_CLOSE
//                                 destroys the window; Alt+F4 posts SC_CLOSE;
//                                 SC_SCREENSAVE and SC_MONITORPOWER let them run.
//   PostQuitMessage               WM_QUIT with the code, given once the queue holds
//                                 nothing else (so after every message already queued).
//   PostMessageA / SendMessageA / IsWindow   as on Win32 (queue, direct call, lookup).
//
// Screen saver: when a window is shown and then every 5 s inside PeekMessageA,
// the layer sends WM_SYSCOMMAND SC_SCREENSAVE and then SC_MONITORPOWER to the
// first shown window's procedure. If neither reaches DefWindowProcA's default
// the layer calls SDL_DisableScreenSaver() (screen saver and display power
// management held off), else SDL_EnableScreenSaver().
// SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE) tells which is in force.
//
// Left out: everything else of Win32, menus, child windows, Unicode (W) calls,
// error codes (GetLastError), message filters.
#pragma once

#include <cstdint>

#define WINAPI
#ifndef APIENTRY
#define APIENTRY
#endif
#define CALLBACK

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef WORD ATOM;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

// Opaque handles; the layer owns what they point at.
struct PlatformInstance;
struct PlatformWindow;
struct PlatformDeviceContext;
struct PlatformGlContext;
struct PlatformIcon;
struct PlatformCursor;
struct PlatformBrush;
struct PlatformMenu;
typedef PlatformInstance* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef PlatformWindow* HWND;
typedef PlatformDeviceContext* HDC;
typedef PlatformGlContext* HGLRC;
typedef PlatformIcon* HICON;
typedef PlatformCursor* HCURSOR;
typedef PlatformBrush* HBRUSH;
typedef PlatformMenu* HMENU;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "PIXELFORMATDESCRIPTOR is 40 bytes");

// The display-mode record, in its 148-byte form (no panning fields).
struct DEVMODEA {
    BYTE dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    int16_t dmOrientation;
    int16_t dmPaperSize;
    int16_t dmPaperLength;
    int16_t dmPaperWidth;
    int16_t dmScale;
    int16_t dmCopies;
    int16_t dmDefaultSource;
    int16_t dmPrintQuality;
    int16_t dmColor;
    int16_t dmDuplex;
    int16_t dmYResolution;
    int16_t dmTTOption;
    int16_t dmCollate;
    BYTE dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
};
static_assert(sizeof(DEVMODEA) == 148, "DEVMODEA is 148 bytes");

inline WORD LOWORD(uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
inline WORD HIWORD(uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }

#define MAKEINTRESOURCEA(id) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id)))
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_WINLOGO MAKEINTRESOURCEA(32517)
#define IDC_ARROW MAKEINTRESOURCEA(32512)

// Window messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSCOMMAND = 0x0112;

// WM_ACTIVATE low word.
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;

// WM_SIZE wParam.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND wParam.
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_SCREENSAVE = 0xF140;
constexpr WPARAM SC_MONITORPOWER = 0xF170;

// Virtual-key codes ('0'-'9' and 'A'-'Z' are their ASCII codes).
constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_SHIFT = 0x10;
constexpr WPARAM VK_CONTROL = 0x11;
constexpr WPARAM VK_MENU = 0x12;
constexpr WPARAM VK_PAUSE = 0x13;
constexpr WPARAM VK_CAPITAL = 0x14;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_PRIOR = 0x21;
constexpr WPARAM VK_NEXT = 0x22;
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_INSERT = 0x2D;
constexpr WPARAM VK_DELETE = 0x2E;
constexpr WPARAM VK_NUMPAD0 = 0x60;
constexpr WPARAM VK_NUMPAD9 = 0x69;
constexpr WPARAM VK_MULTIPLY = 0x6A;
constexpr WPARAM VK_ADD = 0x6B;
constexpr WPARAM VK_SEPARATOR = 0x6C;
constexpr WPARAM VK_SUBTRACT = 0x6D;
constexpr WPARAM VK_DECIMAL = 0x6E;
constexpr WPARAM VK_DIVIDE = 0x6F;
constexpr WPARAM VK_F1 = 0x70;
constexpr WPARAM VK_F4 = 0x73;
constexpr WPARAM VK_F10 = 0x79;
constexpr WPARAM VK_F12 = 0x7B;
constexpr WPARAM VK_NUMLOCK = 0x90;
constexpr WPARAM VK_SCROLL = 0x91;
constexpr WPARAM VK_SNAPSHOT = 0x2C;
constexpr WPARAM VK_LWIN = 0x5B;
constexpr WPARAM VK_RWIN = 0x5C;
constexpr WPARAM VK_APPS = 0x5D;
constexpr WPARAM VK_OEM_1 = 0xBA;       // ;:
constexpr WPARAM VK_OEM_PLUS = 0xBB;    // =+
constexpr WPARAM VK_OEM_COMMA = 0xBC;
constexpr WPARAM VK_OEM_MINUS = 0xBD;
constexpr WPARAM VK_OEM_PERIOD = 0xBE;
constexpr WPARAM VK_OEM_2 = 0xBF;       // /?
constexpr WPARAM VK_OEM_3 = 0xC0;       // `~
constexpr WPARAM VK_OEM_4 = 0xDB;       // [{
constexpr WPARAM VK_OEM_5 = 0xDC;       // \|
constexpr WPARAM VK_OEM_6 = 0xDD;       // ]}
constexpr WPARAM VK_OEM_7 = 0xDE;       // '"
constexpr WPARAM VK_OEM_102 = 0xE2;     // the extra key beside left Shift

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_OWNDC = 0x0020;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Extended window styles.
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// Pixel format flags.
constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
constexpr DWORD PFD_STEREO = 0x00000002;
constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
constexpr BYTE PFD_TYPE_RGBA = 0;
constexpr BYTE PFD_TYPE_COLORINDEX = 1;
constexpr BYTE PFD_MAIN_PLANE = 0;

// Message box flags and answers.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Display modes.
constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD CDS_FULLSCREEN = 0x00000004;
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_RESTART = 1;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr LONG DISP_CHANGE_BADMODE = -2;

// PeekMessageA.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// ShowWindow.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// SystemParametersInfoA.
constexpr UINT SPI_GETSCREENSAVEACTIVE = 0x0010;

inline LPARAM MAKELPARAM(WORD low, WORD high)
{
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
inline WPARAM MAKEWPARAM(WORD low, WORD high)
{
    return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}

HMODULE GetModuleHandleA(LPCSTR moduleName);
HICON LoadIconA(HINSTANCE instance, LPCSTR iconName);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR cursorName);
ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param);
BOOL ShowWindow(HWND window, int showCommand);
BOOL SetForegroundWindow(HWND window);
HWND SetFocus(HWND window);
HWND GetFocus();
BOOL GetClientRect(HWND window, RECT* rect);
BOOL DestroyWindow(HWND window);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC deviceContext);
int ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* request);
BOOL SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* request);
HGLRC wglCreateContext(HDC deviceContext);
BOOL wglMakeCurrent(HDC deviceContext, HGLRC context);
BOOL wglDeleteContext(HGLRC context);
BOOL SwapBuffers(HDC deviceContext);
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);
int ShowCursor(BOOL show);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND window);
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT winIni);
