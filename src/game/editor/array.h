/* The editor's growable list. Elements are copied by value (pointers,
 * quads, envelope points); a list of pointers owns nothing except through
 * deleteall. Adding grows the storage to exactly the new count, one element
 * at a time: lists stay as small as the map. The storage is never null. */
#ifndef GAME_EDITOR_ARRAY_H
#define GAME_EDITOR_ARRAY_H

template<class T>
class array
{
public:
	array() { clear(); }
	virtual ~array() { delete[] storage; }
	array(const array &) = delete;
	array &operator=(const array &) = delete;

	/* storage for one element, nothing in use; the elements pointed to stay */
	void clear()
	{
		delete[] storage;
		storage = new T[1];
		capacity = 1;
		count = 0;
	}

	void allocsize(int n)
	{
		if(n < 1)
			n = 1;
		T *fresh = new T[n];
		int keep = count < n ? count : n;
		for(int i = 0; i < keep; i++)
			fresh[i] = storage[i];
		delete[] storage;
		storage = fresh;
		capacity = n;
		count = keep;
	}

	/* growing leaves the new elements unset; shrinking keeps the storage */
	void setsize(int n)
	{
		if(capacity < n)
			allocsize(n);
		count = n;
	}

	int add(const T &item)
	{
		/* the item may live in this list: copy it before the storage moves */
		T copy = item;
		setsize(count + 1);
		storage[count - 1] = copy;
		return count - 1;
	}

	void removebyindex(int index)
	{
		for(int i = index + 1; i < count; i++)
			storage[i - 1] = storage[i];
		count--;
	}

	int find(const T &item) const
	{
		for(int i = 0; i < count; i++)
		{
			if(storage[i] == item)
				return i;
		}
		return -1;
	}

	int remove(const T &item)
	{
		int index = find(item);
		if(index < 0)
			return 0;
		removebyindex(index);
		return 1;
	}

	/* destroys every element (lists of pointers only), then clear */
	void deleteall()
	{
		for(int i = 0; i < count; i++)
			delete storage[i];
		clear();
	}

	/* exchanges the contents of two lists */
	void swap(array &other)
	{
		T *s = storage;
		int c = capacity, n = count;
		storage = other.storage;
		capacity = other.capacity;
		count = other.count;
		other.storage = s;
		other.capacity = c;
		other.count = n;
	}

	int len() const { return count; }
	int size() const { return capacity; }
	T &operator[](int index) { return storage[index]; }
	const T &operator[](int index) const { return storage[index]; }
	T *getptr() { return storage; }
	const T *getptr() const { return storage; }

private:
	T *storage = nullptr;
	int capacity = 0;
	int count = 0;
};

#endif
