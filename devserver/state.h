// Everything the routes and channels share. One thread (the server's) touches it, so it has no
// locks.
#pragma once

#include "devserver/channels.h"
#include "devserver/codes.h"
#include "devserver/db.h"
#include "devserver/faults.h"
#include "devserver/file_store.h"
#include "devserver/request_log.h"
#include "devserver/tokens.h"

namespace corvexa::devserver {

struct State {
    Database db;
    TokenLifetimes lifetimes;
    FaultTable faults;
    RequestLog requests;
    OneTimeCodes codes;
    ChannelRegistry channels;
    FileStore files;  // the storage service's files
};

}  // namespace corvexa::devserver
