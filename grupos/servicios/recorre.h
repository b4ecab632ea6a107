// The walk over the visible rows of a table, shared by every room of Vorazo.
#pragma once

#include "dbase/dbase.h"

namespace vorazo {

// Calls `cada` on every visible row of the cursor, in its current order.
template <class F>
void recorre(dbase::Cursor& c, F&& cada) {
    c.first();
    if (c.isEmpty()) return;
    while (!c.eof()) {
        cada();
        c.next();
    }
}

}  // namespace vorazo
