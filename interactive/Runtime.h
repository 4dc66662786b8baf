// What the windowed program needs of its window runtime: world-coordinate drawing on the
// map window, the menu bar, child windows and the exit behaviour. The program's routines
// talk only to these interfaces; the Qt layer (interactive/qt) implements them, and tests
// use a software canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Stop.h"

namespace tarn::win {

// Colour integer: red + 256 * green + 65536 * blue.
constexpr int rgbtointeger(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }

// Drawing on the map window. Pixel coordinates are relative to the current viewport
// (origin top left, y downwards); world coordinates map the world window set by
// setwindow onto the viewport.
class Graphics {
 public:
  virtual ~Graphics() = default;
  virtual void setviewport(int x1, int y1, int x2, int y2) = 0;
  // invert: y grows upwards; (wx1, wy1) is the upper left corner of the viewport.
  virtual void setwindow(bool invert, double wx1, double wy1, double wx2, double wy2) = 0;
  virtual void setcolorrgb(int colour) = 0;
  // mode 2: outline, mode 3: filled; xy holds count (x, y) world pairs.
  virtual void polygon_w(int mode, const double* xy, int count) = 0;
  // mode 2: outline, mode 3: filled; corners in viewport pixels, in any order.
  virtual void rectangle(int mode, int x1, int y1, int x2, int y2) = 0;
  virtual void moveto(int x, int y) = 0;            // upper left corner of the next text
  virtual void outgtext(std::string_view text) = 0;  // in the current font and colour
  virtual int initializefonts() = 0;
  virtual int setfont(std::string_view descriptor) = 0;  // "t'Arial'h20b": typeface, height px, bold
  virtual int text_width(std::string_view text) = 0;     // pixels, current font
  // Exit behaviour of the program's windows once the simulation ends: 1 ask, 2 close,
  // 3 keep them open.
  virtual void set_exit_behaviour(int behaviour) = 0;
  // End of a map update: what was drawn becomes visible. Blocks while the user has paused
  // the run; throws a Stop of kind Interrupted when the user has asked to exit.
  virtual void present() = 0;
};

enum class MenuState { Enabled, Separator, Checked, Grayed };

// A menu routine receives 1 when its item is shown checked, 0 otherwise.
using MenuRoutine = std::function<void(int& checked)>;

// The runtime's own commands.
enum class Command {
  WINEXIT, WINSIZETOFIT, WINFULLSCREEN, WINCASCADE, WINTILE, WINARRANGE, WINCLEARPASTE,
  WINSTATUS, WINUSING, WINABOUT, NONE
};

// Child window size record: -1 asks for the runtime's largest or default value.
struct WindowConfig {
  int16_t numxpixels = 0, numypixels = 0, numtextcols = 0, numtextrows = 0, numcolors = 0;
  int32_t fontsize = 0;
  // other fields of the record stay zero
  int16_t mode = 0, bitsperpixel = 0, numvideopages = 0;
};

enum class SizeState { Minimized, Normal, Maximized };

// The frame window with its menu bar and child windows.
class Shell {
 public:
  virtual ~Shell() = default;
  // Appends an entry to menu 1..5 (the first entry of a menu is its header); returns
  // whether it was added.
  virtual bool append_menu_item(int menu, MenuState state, std::string_view text,
                                MenuRoutine routine) = 0;
  virtual MenuRoutine command(Command c) = 0;  // a predefined command, or no action
  // Opens a child window on a stream; the name "USER" with a title makes the map window.
  virtual void open_user_window(int unit, std::string_view title) = 0;
  virtual void set_about(std::string_view text) = 0;
  virtual bool set_window_config(WindowConfig& wc) = 0;  // false: adjusted values left in wc
  virtual void set_frame_size(SizeState state) = 0;
  virtual LineSink& text_output() = 0;  // stream 6: the standard text window

  // For the program's own menu items. Defaults do nothing.
  // Shows item ITEM of menu MENU (0: the header, then the entries in the order appended,
  // separators included) enabled, checked or grey; false when there is no such item.
  virtual bool modify_menu_item(int /*menu*/, int /*item*/, MenuState /*state*/) { return false; }
  // Holds the simulation thread at its next map update until resumed.
  virtual void set_paused(bool /*paused*/) {}
  virtual bool paused() const { return false; }
  // A window with a title and some lines of text that does not wait for the user.
  virtual void show_text(std::string_view /*title*/, std::string_view /*text*/) {}
};

}  // namespace tarn::win
