#pragma once
// The settings of the check that hosts take from the settings hive.

namespace ostrel {

class clsXMLViewer;

// The value "ExactCheck" of the component's key MAIN (Software\Ostrel\OSTRELXMLVIEWER\MAIN): 0 has
// the check give the rows of the restrictions and the structure alone; any other number, or none,
// has every document also validated against its schema by the XSD validator, whose findings decide
// the rows (the default).
bool exactCheckSetting() noexcept;

// Prepares a new engine of a host: the exact check as the hive says.
void applyCheckSettings(clsXMLViewer& engine) noexcept;

}  // namespace ostrel
