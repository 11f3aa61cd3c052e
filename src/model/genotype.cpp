/*
 * Defines the one mutable global holding the missing-value code.
 */
#include "model/genotype.h"

int valoresperdidos = 0;
