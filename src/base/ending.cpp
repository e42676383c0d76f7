/*
 * Turns a captured exception into an exit status by rethrowing it and sorting it by type.
 */
#include "base/ending.h"

namespace zt {

int EndingStatus(const std::exception_ptr& ending, const std::function<void(std::string_view)>& show) {
  try {
    // The pointer must not be null: rethrowing a null one is undefined.
    std::rethrow_exception(ending);
  } catch (const Failure& failure) {
    show(failure.Text());
    return failure.Status();
  } catch (const Ending& other) {
    return other.Status();
  } catch (const std::exception& fault) {
    show(fault.what());
    return 1;
  } catch (...) {
    return 1;
  }
}

}  // namespace zt
