// The viewer window on the offscreen platform.
#include "tests/viewer/XMLViewForm_test.h"

#include <QTest>

QTEST_MAIN(ostrel::viewer::test::XMLViewFormTest)
