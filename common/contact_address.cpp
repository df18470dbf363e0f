/*
 * Defines the contact address from a macro the build must supply.
 */
#include "common/contact_address.h"

const char kContactAddress[] = VELTRANO_CONTACT_ADDRESS;
