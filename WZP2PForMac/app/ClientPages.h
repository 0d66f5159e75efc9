#pragma once
// Registers the makers of every page this program links with the shell.
void registerClientPages();
