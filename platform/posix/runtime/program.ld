/* The static program's layout, for GNU ld.

   Three loaded segments, end to end in the file: the headers, code and read-only data; the data
   that start.cpp relocates and then makes read-only (RELRO); the writable data. Each starts on a
   page of its own in memory at the same place within the page as in the file, so the file needs
   no padding between them. The usual layout keeps the relocated and the writable data in one
   segment, and must then end the relocated part on a page boundary in the file, which costs up
   to 4 KB of padding; here the pages of the relocated segment hold nothing else, so they can be
   made read-only whole.

   GNU ld describes a RELRO region only in its own layout, so the header that tells of it is left
   empty here and filled in by tools/mark_relro after the link: it is the relocated segment.

   Every section an input may bring is placed by name (the link refuses one that is not). */

ENTRY(_start)

PHDRS
{
    code PT_LOAD FILEHDR PHDRS FLAGS(5);   /* read, execute */
    relocated PT_LOAD FLAGS(6);            /* read, write until start-up has relocated it */
    data PT_LOAD FLAGS(6);                 /* read, write */
    dynamic PT_DYNAMIC FLAGS(6);
    relro PT_NULL;                          /* becomes PT_GNU_RELRO, see above */
    stack PT_GNU_STACK FLAGS(6);           /* a stack that cannot execute */
}

SECTIONS
{
    . = SIZEOF_HEADERS;
    .hash : { *(.hash) } :code
    .gnu.hash : { *(.gnu.hash) }
    .dynsym : { *(.dynsym) }
    .dynstr : { *(.dynstr) }
    .gnu.version : { *(.gnu.version) }
    .gnu.version_d : { *(.gnu.version_d) }
    .gnu.version_r : { *(.gnu.version_r) }
    .rela.dyn : { *(.rela.*) }
    .relr.dyn : { *(.relr.dyn) }
    .init : { KEEP(*(SORT_NONE(.init))) }
    .plt : { *(.plt) *(.iplt) }
    .plt.got : { *(.plt.got) }
    .text : {
        *(.text.unlikely .text.*_unlikely .text.unlikely.*)
        *(.text.startup .text.startup.*)
        *(.text .text.*)
    }
    .fini : { KEEP(*(SORT_NONE(.fini))) }
    .rodata : { *(.rodata .rodata.*) }
    .eh_frame : { KEEP(*(.eh_frame)) *(.eh_frame.*) }
    .sframe : { *(.sframe) }

    . = ALIGN(CONSTANT(MAXPAGESIZE)) + (. & (CONSTANT(MAXPAGESIZE) - 1));
    .init_array : {
        PROVIDE_HIDDEN(__init_array_start = .);
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        PROVIDE_HIDDEN(__init_array_end = .);
    } :relocated
    .fini_array : {
        PROVIDE_HIDDEN(__fini_array_start = .);
        KEEP(*(SORT_BY_INIT_PRIORITY(.fini_array.*)))
        KEEP(*(.fini_array))
        PROVIDE_HIDDEN(__fini_array_end = .);
    }
    .data.rel.ro : { *(.data.rel.ro.local .data.rel.ro.local.*) *(.data.rel.ro .data.rel.ro.*) }
    .dynamic : { *(.dynamic) } :relocated :dynamic
    .got : { *(.got) *(.got.plt) *(.igot.plt) } :relocated

    . = ALIGN(CONSTANT(MAXPAGESIZE)) + (. & (CONSTANT(MAXPAGESIZE) - 1));
    .data : { *(.data .data.*) } :data
    .bss : { *(.dynbss) *(.bss .bss.*) *(COMMON) }

    /* Not loaded: for debuggers, who read the unstripped copy. */
    .comment 0 : { *(.comment) }
    .debug_aranges 0 : { *(.debug_aranges) }
    .debug_info 0 : { *(.debug_info) }
    .debug_abbrev 0 : { *(.debug_abbrev) }
    .debug_line 0 : { *(.debug_line) }
    .debug_line_str 0 : { *(.debug_line_str) }
    .debug_frame 0 : { *(.debug_frame) }
    .debug_str 0 : { *(.debug_str) }
    .debug_loc 0 : { *(.debug_loc) }
    .debug_loclists 0 : { *(.debug_loclists) }
    .debug_ranges 0 : { *(.debug_ranges) }
    .debug_rnglists 0 : { *(.debug_rnglists) }
    .symtab 0 : { *(.symtab) }
    .strtab 0 : { *(.strtab) }
    .shstrtab 0 : { *(.shstrtab) }

    /* The stack's header above stands for these; the program has no build id, no interpreter,
       no PLT (nothing is bound lazily) and no thread-local data. */
    /DISCARD/ : { *(.note.GNU-stack) *(.note.gnu.property) *(.note.gnu.build-id) *(.interp) }
}
