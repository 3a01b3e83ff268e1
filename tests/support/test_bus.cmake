# The tests' private session buses (included by each test folder that starts one).
# PELUNE_TEST_BUS runs a command on a bus that offers only the services the test starts itself;
# PELUNE_HANGING_NOTIFICATIONS_BUS on one whose notification service's start never ends.
find_program(PELUNE_DBUS_RUN_SESSION dbus-run-session REQUIRED)
find_program(PELUNE_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(PELUNE_TEST_BUS_CONFIG ${CMAKE_SOURCE_DIR}/tests/support/session_bus.conf)
set(PELUNE_TEST_BUS ${PELUNE_DBUS_RUN_SESSION} --config-file=${PELUNE_TEST_BUS_CONFIG} --)

set(PELUNE_HANGING_BUS_DIR ${CMAKE_BINARY_DIR}/tests/bus/hanging-notifications)
set(PELUNE_HANGING_SERVICE_DIR ${PELUNE_HANGING_BUS_DIR}/services)
set(PELUNE_HANGING_SERVICE_SCRIPT ${CMAKE_SOURCE_DIR}/tests/support/hanging_service.py)
configure_file(${CMAKE_SOURCE_DIR}/tests/support/hanging_notifications.conf.in
  ${PELUNE_HANGING_BUS_DIR}/session.conf @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/tests/support/hanging_notifications.service.in
  ${PELUNE_HANGING_SERVICE_DIR}/org.freedesktop.Notifications.service @ONLY)
set(PELUNE_HANGING_NOTIFICATIONS_BUS
  ${PELUNE_DBUS_RUN_SESSION} --config-file=${PELUNE_HANGING_BUS_DIR}/session.conf --)
