// The document-level fuzz harnesses (FuzzDocumentTargets.cpp), listed with the others by
// fuzzTargets().
#pragma once

#include <cstddef>
#include <cstdint>

// A package (".fyn") or template (".fyntpl") made from an archive of its folder tree.
void packageTree(const uint8_t* data, size_t size);
void templatePackage(const uint8_t* data, size_t size);
// An older ".frambly" document opened and converted.
void legacyDocument(const uint8_t* data, size_t size);
// Element data pasted into an open comic.
void pastedElements(const uint8_t* data, size_t size);
// Scripting commands sent to an open comic.
void scriptingCommands(const uint8_t* data, size_t size);
