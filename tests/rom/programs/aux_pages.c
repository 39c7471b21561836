/* Fills every page of cc65's auxiliary-memory driver (which copies through
 * the IIe firmware's AUXMOVE) with its own pattern, reads each back, then
 * copies a span across pages out again, and reports on the screen. */
#include <apple2enh.h>
#include <conio.h>
#include <em.h>
#include <string.h>

static unsigned char buffer[600];

static unsigned char expected(unsigned page, unsigned char i) {
    return (unsigned char)(i + page * 7);
}

int main(void) {
    unsigned pages, page, bad = 0, i;
    unsigned char *window;
    struct em_copy copy;
    if (em_install(a2e_auxmem_emd) != EM_ERR_OK) {
        cputs("NO DRIVER\r\n");
        return 1;
    }
    pages = em_pagecount();
    for (page = 0; page < pages; ++page) {
        window = em_use(page);
        for (i = 0; i < 256; ++i) window[i] = expected(page, (unsigned char)i);
        em_commit();
    }
    for (page = 0; page < pages; ++page) {
        window = em_map(page);
        for (i = 0; i < 256; ++i)
            if (window[i] != expected(page, (unsigned char)i)) {
                ++bad;
                break;
            }
    }
    copy.buf = buffer;
    copy.offs = 200;
    copy.page = 3;
    copy.count = sizeof buffer;
    em_copyfrom(&copy);
    for (i = 0; i < sizeof buffer; ++i)
        if (buffer[i] != expected(3 + (200 + i) / 256, (unsigned char)(200 + i))) {
            ++bad;
            break;
        }
    em_uninstall();
    cprintf("AUX PAGES %u BAD %u\r\n", pages, bad);
    return 0;
}
