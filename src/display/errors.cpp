/*
 * Maps run-time error numbers to fixed messages and builds the exception that carries one.
 */
#include "display/errors.h"

namespace eluvir::display {

std::string runTimeErrorText(int number) {
  switch (number) {
    case 1000:
      return "Window does not fit on the screen";
    case 1001:
      return "Cursor placed outside the window";
    case 1002:
      return "Stack exhausted";
    case 1003:
      return "The command interpreter cannot be started";
    case 1005:
      return "No such window";
    case 1007:
      return "Memory exhausted";
    case 1010:
      return "File already open";
    case 1012:
      return "File not open for writing";
    case 1013:
      return "Memory cannot be handed to the command";
    case 1015:
      return "Window number out of range";
    case 1016:
      return "Too many windows";
    case 2005:
      return "Text too large for the editor";
    // A number without a case, such as 1004, still gets a message.
    default:
      return "Run-time error";
  }
}

// The text is looked up at construction, so what() only returns a pointer into text_, which lasts
// as long as the exception object.
RunTimeError::RunTimeError(int number, std::string fileName)
    : number_(number), fileName_(std::move(fileName)), text_(runTimeErrorText(number)) {}

}  // namespace eluvir::display
