/*
 * Defines the one shared LocaleInfo, whose texts stay empty and flag false.
 */
#include "sys/LocaleInfo.h"

const LocaleInfo LocaleInfo::TheLocaleInfo;
