#pragma once

#include "enum/enum_support.h"

namespace velyn {

// The command names of the core protocol, in the protocol's order. Each travels on the wire as its name
// exactly. The client sends only some of them, but replies and events may carry any.
VELYN_ENUM(ActionMethod, message, initClash, getIsInit, forceGc, shutdown, validateConfig, updateConfig,
           getConfig, getProxies, changeProxy, getTraffic, getTotalTraffic, resetTraffic, asyncTestDelay,
           getConnections, closeConnections, resetConnections, closeConnection, getExternalProviders,
           getExternalProvider, updateGeoData, updateExternalProvider, sideLoadExternalProvider, startLog,
           stopLog, startListener, stopListener, getCountryCode, getMemory, crash, setupConfig, deleteFile,
           setState, startTun, stopTun, getRunTime, updateDns, getAndroidVpnOptions, getCurrentProfileName)

} // namespace velyn
