/*
 * Defines the global option and print records with their member defaults.
 */
#include "config/options.h"

TOptionValues OptionValues;
TPrintOptions PrintOptions;
