#pragma once

namespace Orvalin {

// Registers the finance record classes and the finance query with the class registry, so that
// their blocks can be read by class name before any record exists. The finance database calls
// it; a static initialiser would not do, since the linker drops an object file of a static
// library that nothing names, and its initialiser with it. Calling it again changes nothing.
void ov_register_finance_classes();

} // namespace Orvalin
