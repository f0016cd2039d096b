/*
 * Defines the logging categories that the header declares. With QtWarningMsg as the threshold,
 * debug and info messages stay off until logging rules enable them.
 */
#include "common/logging.h"

Q_LOGGING_CATEGORY(lcApp, "tempesta.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcConfig, "tempesta.config", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLink, "tempesta.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTransfer, "tempesta.transfer", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEventLog, "tempesta.eventlog", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAlerts, "tempesta.alerts", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFirmware, "tempesta.firmware", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUi, "tempesta.ui", QtWarningMsg)
