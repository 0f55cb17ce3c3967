/*
 * Maps private pages for a block and unmaps them by the same rounded size.
 */
#include "xmlchunkedlist.h"

#include <sys/mman.h>
#include <unistd.h>

namespace tarnwick::detail {

XMLPageBlock::XMLPageBlock(std::size_t bytes)
    : m_bytes(pageRounded(bytes))
{
    void *data =
        ::mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) {
        m_bytes = 0;
        qBadAlloc();
    }
    m_data = data;
}

void XMLPageBlock::release()
{
    if (m_data)
        ::munmap(m_data, m_bytes);
    // Cleared so that a later release, such as the destructor's, does nothing.
    m_data = nullptr;
    m_bytes = 0;
}

std::size_t XMLPageBlock::pageRounded(std::size_t bytes)
{
    static const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 0 and 1 give 4096, and 4097 gives 8192.
    return (std::max<std::size_t>(bytes, 1) + page - 1) / page * page;
}

} // namespace tarnwick::detail
