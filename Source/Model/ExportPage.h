// What an export plug-in receives for one page of a comic: an opaque handle it gives back to the
// canvas, which renders the page's area. It has no operations of its own.
#pragma once

class ExportPage
{
public:
    virtual ~ExportPage() = default;
};
