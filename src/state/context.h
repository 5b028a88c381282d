#pragma once
// Everything one run of the program owns, passed by reference to every
// screen: the display, the document state, the files and what the end of
// the run has to report.

#include "display/catalogue.h"
#include "display/display.h"
#include "state/facts.h"
#include "state/files.h"
#include "state/rescue.h"

namespace eluvir::state {

/// One run's state; a test builds one on a scripted console.
struct Context {
  Context(terminal::Console& console, os::DeviceOpener* devices)
      : display(console, devices), files(display, devices) {}

  display::Display display;
  FactStore facts;
  Files files;
  /// The newest document's file as it was read or last saved: a save tells
  /// by it whether another writer changed the file meanwhile.
  FileStamp loaded;
  /// Texts that did not reach their files, reported when the run has ended.
  std::vector<Loss> losses;
  /// The document's text holds codes above 127 typed or pasted in the
  /// editor (Tamil in the font code) since it was loaded.
  bool typedCodes = false;

  /// A name the user typed (in codes, as it shows) as the file system is to
  /// get it: the text the user saw typed, in the locale's character set.
  /// Empty, which no file has, when the locale cannot write it.
  std::string systemName(std::string_view typed) {
    return display.typing().systemText(typed).value_or(std::string());
  }

  /// The newest colour pair; there is always one after the start.
  ColorPair colors() const {
    const ColorPair* c = facts.windowcolor.newest();
    return c != nullptr ? *c : kStartColors;
  }
  /// createwindow of a catalogued window in the current colours.
  void createwindow(const display::WindowSpec& w) { createwindow(w, w.title); }
  void createwindow(const display::WindowSpec& w, std::string_view title) {
    const ColorPair c = colors();
    display.createwindow(w.number, c.text, c.frame, title, w.top, w.left, w.height, w.width);
  }
};

}  // namespace eluvir::state
