/*
 * Each reading asks currentDate() afresh; the clock itself keeps no state.
 */
#include "app/platform/SystemClock.h"

loomwright::Date loomwright::SystemClock::now() const {
    return currentDate();
}
