// CControllerGraph<T>: plays a curve graph into a value owned by someone else (float speeds, vec
// colours and bone positions, vec4 bone rotations). Owns its graph; registered with the controller
// manager or driven by a mixer as a passive track.
#pragma once

#include "anim/controller.h"
#include "anim/curve_graph.h"
#include "math/scalar.h"
#include "math/vec4.h"

#include <type_traits>

template <typename T> class CControllerGraph : public CController
{
public:
    // Takes over the graph (may be null); target is not owned (may be null). The rotation variant
    // announces itself in the log.
    CControllerGraph(T* aTarget, CCurveGraph<T>* aGraph, const std::string& aName) : CController(aName)
    {
        Init(aTarget, aGraph);
    }
    // A track of a shared clip: plays a graph it does not own (the clip cache keeps it, and it must
    // outlive the controller), its clock in the owner's storage (CController's constructor with a
    // clock); otherwise as above.
    struct SHARED_GRAPH
    {
    };
    CControllerGraph(T* aTarget, CCurveGraph<T>* aGraph, const std::string& aName, SHARED_GRAPH,
                     CLOCK* aClock)
        : CController(aName, aClock)
    {
        Init(aTarget, aGraph);
        owns_graph = false;
    }
    CControllerGraph(const CControllerGraph&) = delete; // owns its graph
    CControllerGraph& operator=(const CControllerGraph&) = delete;

    ~CControllerGraph() override
    {
        if (owns_graph)
            delete graph;
        graph = nullptr;
        if (kAnnounces)
            LogControllerDestroyed(GetName(), GetTypeName());
    }

    // Advances the clock by dt seconds. The end test comes before the write: LOOP writes the value
    // at time 0, RANDOM the value at a random time up to the end, STOP writes nothing.
    void Update(float dt) override
    {
        if (graph && target && AdvanceClock(*graph, dt))
            *target = graph->EvaluateFrom(clock->local_time, clock->cursor);
    }

    // The clock part of Update(dt) with the graph g this controller plays: advances the clock and
    // applies the end mode; true when Update would now write g's value at GetLocalTime(). Reads
    // and writes only the base part's fields (the frame's sampling stage evaluates the graph itself).
    template <typename G> bool AdvanceClock(const G& g, float dt)
    {
        CLOCK& c = *clock;
        if (c.state == ACTIVE && !g.IsPastEnd(c.local_time + dt * c.speed)) // the usual case, tested first
        {
            c.local_time += dt * c.speed;
            return true;
        }
        if (c.state == FINISHED || c.state == WAITING)
            return false;
        if (c.state == SLEEPING)
        {
            c.local_time += dt;
            return false;
        }
        c.local_time += dt * c.speed;
        if (g.IsPastEnd(c.local_time))
        {
            switch (end_mode)
            {
            case LOOP:
                Reset(false);
                break;
            case RANDOM:
                c.local_time = RandomRange(0.0f, g.GetEndTime());
                break;
            case STOP:
                c.state = FINISHED;
                return false;
            default:
                break; // the clock runs on; the last key's value is written
            }
        }
        return true;
    }

    const char* GetTypeName() const override { return "CControllerGraph"; }

    // The animated value (the mixers read their inputs' latest values through it).
    T* GetTarget() const { return target; }
    CCurveGraph<T>* GetGraph() const { return graph; } // still owned by the controller (or shared)

private:
    static constexpr bool kAnnounces = std::is_same<T, vec4>::value;

    void Init(T* aTarget, CCurveGraph<T>* aGraph)
    {
        if (kAnnounces)
            LogControllerCreated(GetName(), GetTypeName());
        graph = aGraph;
        target = aTarget;
    }

    bool owns_graph = true;          // first: the small fields fill the base's padding
    T* target = nullptr;             // not owned
    CCurveGraph<T>* graph = nullptr; // owned unless constructed with SHARED_GRAPH
};
