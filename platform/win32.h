// The Win32 window-system, GDI and WGL subset the shell (app/ window/
// render/ screen/) is written against. On Windows it is the real one, from
// the toolchain's own headers. Elsewhere this header declares it with
// Win32's names and numeric values, and our own backend (platform/sdl/)
// implements it; each call's contract, what the shell relies on,
// stands beside its prototype below.
//
// Calls that need the display start the backend's video on first use;
// without a display they fail at once. Left out: everything else of Win32,
// menus, child windows, Unicode (W) calls, error codes (GetLastError),
// message filters. Where an underlying call fails the backend writes its
// cause to standard error as one line ("orvessa: <call>: <cause>").
//
// What is not Win32 lives elsewhere: the program's files (the data-file
// open, the bitmap loader) in files/, the failure seam in seams/faults.h.
//
// Longer than our other files on purpose: it is one contract, and the
// Win32 types and constants the prototypes use belong to it.
#pragma once

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#else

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


// The calls, grouped by the file of platform/sdl/ that implements them on
// Linux (on Windows each is the system's own). A new call goes under the
// heading of its file; tests/README.md says what else it needs.

// ---- platform/sdl/sdl_windows.cpp: windows, classes, frames, focus, device contexts, the cursor
// The program's instance (never NULL); the name is not used.
HMODULE GetModuleHandleA(LPCSTR moduleName);
// The system icon: opaque, non-NULL (the backend's own icon is what shows).
HICON LoadIconA(HINSTANCE instance, LPCSTR iconName);
// The arrow cursor: opaque, non-NULL (the backend's own arrow is what shows).
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR cursorName);
// Adds the class (name, procedure) to the class table: non-zero on success,
// 0 for a name already registered or a class without name or procedure.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
// Removes the class: non-zero on success, 0 for an unknown name or while a
// window of the class exists.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
// Grows a client rectangle by the frame of the style: 8 on each side for
// WS_THICKFRAME, 1 for a plain border, 23 more on top for WS_CAPTION; none
// for WS_POPUP. The menu and extended style add nothing.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
// A hidden OpenGL window whose client area is the rectangle the caller
// adjusted, or NULL (no such class, no display, an empty client area). Sends
// WM_SIZE with the client size to the window procedure before it returns. A
// WS_POPUP window after a successful ChangeDisplaySettingsA is fullscreen in
// that mode, covering the screen, whatever size was asked for.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param);
// Shows (SW_SHOW, SW_SHOWNORMAL, SW_RESTORE), hides or minimises the
// window; returns whether it was shown before.
BOOL ShowWindow(HWND window, int showCommand);
// Raises the window in front of the others.
BOOL SetForegroundWindow(HWND window);
// Gives the window the keyboard; returns the window that had it.
HWND SetFocus(HWND window);
// The window that has the keyboard, or NULL.
HWND GetFocus();
// The client area: (0, 0) to its width and height.
BOOL GetClientRect(HWND window, RECT* rect);
// Sends WM_DESTROY, drops the window's queued messages and leaves none of
// its contexts current: non-zero on success, 0 for a window that is not there.
BOOL DestroyWindow(HWND window);
// Whether the window exists (was made and not yet destroyed).
BOOL IsWindow(HWND window);
// The window's own device context (CS_OWNDC), the same every time and valid
// until the window goes; NULL for a window that is not there.
HDC GetDC(HWND window);
// 1 for the window's own device context, 0 otherwise.
int ReleaseDC(HWND window, HDC deviceContext);
// Win32's display counter, starting at 0: the new count; the cursor is
// hidden on every window while it is below 0.
int ShowCursor(BOOL show);

// ---- platform/sdl/pixel_formats.cpp: the pixel formats GLX offers, chosen and set
// The number (>= 1) of the closest of the display's pixel formats that is
// RGBA, double-buffered when asked, for windows, with at least the requested
// colour bits (the colour buffer's size: 16 for 5-6-5, 24 for 8-8-8), depth,
// stencil and alpha bits; 0 when none is, or the request is not RGBA for OpenGL.
int ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* request);
// Sets the format once per device context: the same format again succeeds
// and changes nothing, another fails. The window's GL contexts then have
// that format's sizes.
BOOL SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* request);

// ---- platform/sdl/gl_contexts.cpp: GL contexts and the swap
// A new context, sharing with none, for a device context whose format is
// set, or NULL; what was current stays current.
HGLRC wglCreateContext(HDC deviceContext);
// Makes the context current on this thread; (NULL, NULL) releases the current one.
BOOL wglMakeCurrent(HDC deviceContext, HGLRC context);
// Deletes the context and, as it shares with none, its textures; 0 for one
// already deleted.
BOOL wglDeleteContext(HGLRC context);
// Shows the back buffer; 0 for a device context without a format.
BOOL SwapBuffers(HDC deviceContext);

// ---- platform/sdl/display_modes.cpp: display modes
// DISP_CHANGE_SUCCESSFUL when the display offers a mode of exactly that size
// with at least that depth (an X server cannot change depth, so a deeper mode
// serves): the next WS_POPUP window runs in it until ChangeDisplaySettingsA(NULL, 0)
// restores the desktop. Otherwise DISP_CHANGE_BADMODE (DISP_CHANGE_FAILED
// without a display).
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);

// ---- platform/sdl/message_box.cpp: the message box (a link-time seam)
// A modal box with no parent: returns IDOK, IDYES or IDNO (Return takes OK
// or Yes, Escape OK or No). When no box can be shown the caption and text go
// to standard error as "caption: text" and the answer is IDOK (MB_OK) or
// IDNO (MB_YESNO). A link-time seam: tests link a recorder instead.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ---- platform/sdl/message_queue.cpp: the queue, the procedures' defaults, the screen saver
// Never blocks: moves the backend's pending events into one FIFO queue, then
// gives the oldest message (removed with PM_REMOVE), else a posted WM_QUIT,
// else 0. The window and filter arguments are not used. Events become: key
// down/up -> WM_KEYDOWN/UP with virtual-key codes (auto-repeats are repeated
// WM_KEYDOWNs with lParam bit 30 set); with Alt held, Alt itself and F10 ->
// WM_SYSKEYDOWN/UP; the close button and SIGINT/SIGTERM -> WM_SYSCOMMAND
// SC_CLOSE; minimise -> WM_ACTIVATE with a non-zero high word; restore and
// focus changes -> WM_ACTIVATE (high word non-zero only while minimised);
// size changes -> WM_SIZE.
// Screen saver: when a window is shown and then every 5 s in here, the first
// shown window's procedure gets WM_SYSCOMMAND SC_SCREENSAVE and then
// SC_MONITORPOWER; if neither reaches DefWindowProcA the screen saver and
// display power-down are held off, else allowed.
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
// Calls the window's procedure with the message; 0 for no window.
LRESULT DispatchMessageA(const MSG* message);
// The defaults the shell relies on: SC_CLOSE sends WM_CLOSE to the procedure;
// WM_CLOSE destroys the window; Alt+F4 posts SC_CLOSE; SC_SCREENSAVE and
// SC_MONITORPOWER let them run; SC_MINIMIZE and SC_RESTORE do so. 0 always.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_QUIT with the code, given once the queue holds nothing else (so after
// every message already queued), once.
void PostQuitMessage(int exitCode);
// Queues the message (for no window: a thread message); 0 for a window that is not there.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure at once; 0 for a window that is not there.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// SPI_GETSCREENSAVEACTIVE: whether the screen saver may run (FALSE while a
// window refuses it, see PeekMessageA); every other action fails.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT winIni);

// ---- platform/sdl/keys.cpp: key messages made into characters
// Posts WM_CHAR (WM_SYSCHAR) for key-downs of letters (lower case unless
// Shift or Caps Lock), digits, Space, Return, Escape, Backspace and Tab;
// other keys make no character. Nonzero for every key message
// (WM_(SYS)KEYDOWN/UP), a character made or not; 0 for any other message.
BOOL TranslateMessage(const MSG* message);

#endif  // _WIN32
