#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

// The doubly linked list the engine's SDK-style calls return their results
// in. Nodes come from blocks allocated in one piece and recycle through a
// free list; memory goes back only when the list is emptied. The list does
// not own what its elements point to.
namespace engine {

// Position of a node, as the list hands it out; null past the tail.
using SDKPosition = void*;

template <typename Type, typename ArgType>
class CSDKList {
public:
    explicit CSDKList(int32_t blockSize = 10) : m_blockSize(blockSize > 0 ? blockSize : 1) {}
    virtual ~CSDKList() { RemoveAll(); }
    CSDKList(const CSDKList&) = delete;
    CSDKList& operator=(const CSDKList&) = delete;

    bool IsEmpty() const { return m_count == 0; }
    int32_t GetCount() const { return m_count; }
    SDKPosition GetHeadPosition() const { return m_head; }

    // The element at `position`; moves `position` to the next node.
    Type& GetNext(SDKPosition& position) {
        Node* node = static_cast<Node*>(position);
        position = node->next;
        return node->element;
    }
    Type& GetAt(SDKPosition position) { return static_cast<Node*>(position)->element; }

    // Appends a node holding `element`; returns its position. Null when a
    // block could not be allocated (the list is then unchanged).
    SDKPosition AddTail(ArgType element) {
        Node* node = NewNode(m_tail, nullptr);
        if (node == nullptr) return nullptr;
        node->element = element;
        if (m_tail != nullptr) {
            m_tail->next = node;
        } else {
            m_head = node;
        }
        m_tail = node;
        return node;
    }

    // Drops every node (the elements themselves are left alone) and frees
    // every block.
    void RemoveAll() {
        m_count = 0;
        m_head = m_tail = m_free = nullptr;
        while (m_blocks != nullptr) {
            Block* previous = m_blocks->previous;
            std::free(m_blocks);
            m_blocks = previous;
        }
    }

    // Number of blocks allocated since the list was last emptied.
    int32_t BlockCount() const {
        int32_t n = 0;
        for (Block* b = m_blocks; b != nullptr; b = b->previous) ++n;
        return n;
    }

private:
    struct Node {
        Node* next;
        Node* previous;
        Type element;
    };
    struct Block {
        Block* previous;
        Node* nodes() { return reinterpret_cast<Node*>(this + 1); }
    };
    static_assert(alignof(Node) <= alignof(Block), "nodes follow the block link");

    Node* NewNode(Node* previous, Node* next) {
        if (m_free == nullptr) {
            void* memory = std::malloc(sizeof(Block) + sizeof(Node) * static_cast<size_t>(m_blockSize));
            if (memory == nullptr) return nullptr;
            Block* block = new (memory) Block{m_blocks};
            m_blocks = block;
            // Push from the last node to the first, so the first is taken first.
            Node* nodes = block->nodes();
            for (int32_t i = m_blockSize - 1; i >= 0; --i) {
                Node* n = new (&nodes[i]) Node{m_free, nullptr, Type{}};
                m_free = n;
            }
        }
        Node* node = m_free;
        m_free = node->next;
        node->previous = previous;
        node->next = next;
        node->element = Type{};
        ++m_count;
        return node;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int32_t m_count = 0;
    Node* m_free = nullptr;
    Block* m_blocks = nullptr;
    int32_t m_blockSize;
};

}  // namespace engine
